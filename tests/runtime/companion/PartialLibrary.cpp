// A stand-in Vandrel_Fun.dll with only two of the operations, for the resolver's test.
extern "C" {
int __cdecl PartialInit(const wchar_t*) { return 7; }
int __cdecl PartialFlags() { return 3; }
}
