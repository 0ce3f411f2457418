// The home page's cards: each featured package with its state badge (CheckSoftStat) and one
// button that downloads (DownLoadSoft) or opens / installs it (ChangeSoftState). The three
// functions exist only when the page is shown inside the software manager.
var FEATURED = [
  { id: 1001, name: '演示记事本', version: '2.1.0', size: '0.1 MB', score: 92, file: 'VandrelNotepad-2.1.0.exe',
    desc: '一个小巧的演示记事本：用来试一试一键安装、打开、升级和卸载。' },
  { id: 1002, name: '演示计算器', version: '1.5.0', size: '0.1 MB', score: 85, file: 'VandrelCalc-1.5.0.exe',
    desc: '演示计算器，安装在当前用户下，无需管理员权限。' },
  { id: 1003, name: '演示看图', version: '3.0.0', size: '0.1 MB', score: 78, file: 'VandrelViewer-3.0.0.exe',
    desc: '演示看图软件的测试版，用来试一试升级到测试版。' },
  { id: 1004, name: '演示播放器', version: '1.0.0', size: '0.1 MB', score: 88, file: 'VandrelPlayer-1.0.0.exe',
    desc: '演示播放器：一个窗口，一行字，安装和卸载都很快。' },
  { id: 1005, name: '演示压缩', version: '1.2.0', size: '0.1 MB', score: 81, file: 'VandrelZip-1.2.0.exe',
    desc: '演示压缩工具，静默安装参数为 /S。' },
  { id: 1006, name: '演示词典', version: '0.9.0', size: '0.1 MB', score: 70, file: 'VandrelDict-0.9.0.exe',
    desc: '演示词典，适合试一试打开已安装的软件。' }
];

// State codes of CheckSoftStat: badge text, badge class, button text, button kind.
var STATES = {
  0: ['未安装', 'state-none', '下载', 'download'],
  1: ['已安装', 'state-installed', '打开', 'open'],
  2: ['可升级', 'state-update', '升级', 'download'],
  3: ['下载中', 'state-downloading', '下载中…', 'off'],
  4: ['已暂停', 'state-paused', '已暂停', 'off'],
  5: ['已下载', 'state-done', '安装', 'open'],
  6: ['下载失败', 'state-failed', '下载失败', 'off']
};

function siteBase() {
  var href = String(location.href);
  var at = href.indexOf('/home/');
  return at > 0 ? href.slice(0, at) : 'http://127.0.0.1:8790';
}

function hasBridge() {
  return typeof CheckSoftStat === 'function' && typeof DownLoadSoft === 'function' &&
         typeof ChangeSoftState === 'function';
}

function escapeText(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function renderCards() {
  var base = siteBase();
  var html = '';
  for (var i = 0; i < FEATURED.length; i++) {
    var p = FEATURED[i];
    html += '<div class="card" id="card-' + p.id + '">' +
      '<div class="card-head"><img class="card-icon" src="' + base + '/icons/' + p.id + '.png">' +
      '<div><div class="card-name">' + escapeText(p.name) + '</div>' +
      '<div class="card-meta">' + (p.score / 10).toFixed(1) + ' 分 · ' + p.version + ' · ' + p.size + '</div></div></div>' +
      '<div class="card-desc">' + escapeText(p.desc) + '</div>' +
      '<div class="card-foot"><span class="badge" id="badge-' + p.id + '">…</span>' +
      '<button class="action off" id="act-' + p.id + '" data-id="' + p.id + '">…</button></div>' +
      '</div>';
  }
  document.getElementById('cards').innerHTML = html;
}

function stateOf(id) {
  if (!hasBridge()) return -1;
  return CheckSoftStat(id, '', '', '', '', false);
}

function refresh() {
  for (var i = 0; i < FEATURED.length; i++) {
    var id = FEATURED[i].id;
    var code = stateOf(id);
    var badge = document.getElementById('badge-' + id);
    var button = document.getElementById('act-' + id);
    if (code < 0) {
      badge.textContent = '请在软件管家中安装';
      badge.className = 'badge';
      button.textContent = '下载';
      button.className = 'action off';
      continue;
    }
    var s = STATES[code] || STATES[0];
    if (badge.textContent !== s[0]) badge.textContent = s[0];
    var cls = 'badge ' + s[1];
    if (badge.className !== cls) badge.className = cls;
    if (button.textContent !== s[2]) button.textContent = s[2];
    var bcls = 'action' + (s[3] === 'download' ? '' : ' ' + s[3]);
    if (button.className !== bcls) button.className = bcls;
  }
}

function findPackage(id) {
  for (var i = 0; i < FEATURED.length; i++) if (FEATURED[i].id === id) return FEATURED[i];
  return null;
}

function act(id) {
  var p = findPackage(id);
  if (!p || !hasBridge()) return;
  var s = STATES[stateOf(id)] || STATES[0];
  if (s[3] === 'download') {
    var url = siteBase() + '/packages/' + p.file;
    DownLoadSoft(p.id, p.file, url, url, '', p.file, '', 0, false);
  } else if (s[3] === 'open') {
    ChangeSoftState(p.id, '', '', '', '', '', false);
  }
  refresh();
}

document.addEventListener('DOMContentLoaded', function () {
  renderCards();
  refresh();
  document.getElementById('cards').addEventListener('click', function (e) {
    var b = e.target && e.target.closest ? e.target.closest('button') : null;
    if (b) act(parseInt(b.getAttribute('data-id'), 10));
  });
  setInterval(refresh, 1000);
});
