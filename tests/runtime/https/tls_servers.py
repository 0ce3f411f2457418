#!/usr/bin/env python3
"""The engine's test server (tests/runtime/xldl) behind TLS, four times over, for the HTTPS tests.

On port P a certificate for "localhost" signed by the tests' own CA (which the Wine prefix is
made to trust); on P+1 one that has expired; on P+2 one for another host; on P+3 one signed by a
CA nobody trusts. The tests' CA is made once and kept in STATE (its DER copy for Windows too).
"""
import argparse
import datetime
import os
import ssl
import sys
import threading

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xldl"))
import xldl_test_server as base  # noqa: E402

NOW = datetime.datetime.now(datetime.timezone.utc)
DAY = datetime.timedelta(days=1)


def key():
    return rsa.generate_private_key(public_exponent=65537, key_size=2048)


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def make_ca(cn):
    k = key()
    cert = (x509.CertificateBuilder().subject_name(name(cn)).issuer_name(name(cn)).public_key(k.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(NOW - DAY)
            .not_valid_after(NOW + 3650 * DAY)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                         content_commitment=False, key_encipherment=False, data_encipherment=False,
                                         key_agreement=False, encipher_only=False, decipher_only=False), critical=True)
            .sign(k, hashes.SHA256()))
    return cert, k


def make_leaf(ca_cert, ca_key, host, not_before, not_after):
    k = key()
    cert = (x509.CertificateBuilder().subject_name(name(host)).issuer_name(ca_cert.subject).public_key(k.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(not_before).not_valid_after(not_after)
            .add_extension(x509.SubjectAlternativeName([x509.DNSName(host)]), critical=False)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return cert, k


def write_pair(folder, stem, cert, k):
    cert_path, key_path = os.path.join(folder, stem + ".crt"), os.path.join(folder, stem + ".key")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(k.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                serialization.NoEncryption()))
    return cert_path, key_path


def load_or_make_ca(state):
    cert_path, key_path = os.path.join(state, "test-ca.crt"), os.path.join(state, "test-ca.key")
    if os.path.exists(cert_path) and os.path.exists(key_path):
        with open(cert_path, "rb") as f:
            cert = x509.load_pem_x509_certificate(f.read())
        with open(key_path, "rb") as f:
            k = serialization.load_pem_private_key(f.read(), password=None)
        if cert.not_valid_after_utc > NOW + 30 * DAY:
            return cert, k
    cert, k = make_ca("Vandrel Test CA")
    write_pair(state, "test-ca", cert, k)
    with open(os.path.join(state, "test-ca.der"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.DER))
    return cert, k


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--state", required=True)
    ap.add_argument("--lifetime", type=int, default=3600)
    args = ap.parse_args()
    os.makedirs(args.root, exist_ok=True)
    os.makedirs(args.state, exist_ok=True)
    ca_cert, ca_key = load_or_make_ca(args.state)
    stranger_cert, stranger_key = make_ca("Nobody Trusts This CA")
    leaves = [
        make_leaf(ca_cert, ca_key, "localhost", NOW - DAY, NOW + 30 * DAY),
        make_leaf(ca_cert, ca_key, "localhost", NOW - 30 * DAY, NOW - DAY),
        make_leaf(ca_cert, ca_key, "otherhost.invalid", NOW - DAY, NOW + 30 * DAY),
        make_leaf(stranger_cert, stranger_key, "localhost", NOW - DAY, NOW + 30 * DAY),
    ]
    base.Handler.root = args.root
    servers = []
    for i, (cert, k) in enumerate(leaves):
        cert_path, key_path = write_pair(args.state, "leaf%d" % i, cert, k)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert_path, key_path)
        server = base.Server(("127.0.0.1", args.port + i), base.Handler)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        servers.append(server)
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    for server in servers:
        threading.Timer(args.lifetime, server.shutdown).start()
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
