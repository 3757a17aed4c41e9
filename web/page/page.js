// The page's own script. build_page.py puts it after quornel-core.mjs and
// quornel.mjs in one module script, so `load` is in scope; the arrow function
// keeps the page's names apart from the package's.
(() => {
  "use strict";

  const TEXTS = {
    ja: {
      tagline: "日本語テキストの壊れる文字を見つけて直します。ファイルはこのコンピューターから出ません。",
      "open.title": "1. 開く",
      "open.help": "ファイルをこのページにドロップするか、下で選んでください(いくつでも開けます)。",
      "open.file": "ファイルを選ぶ",
      "open.pasteSummary": "テキストを貼り付ける",
      "open.pasteLabel": "ここにテキストを貼り付けてください",
      "open.pasteUse": "このテキストを使う",
      "open.docs": "開いたファイル:",
      "open.encoding": "読み込む文字コード",
      "open.other": "その他…",
      "open.otherName": "文字コード名",
      guess: (e) => `推定した文字コード: ${e}`,
      guessDoubt: (e, a) => `推定した文字コード: ${e}(${a} の可能性もあります。文字化けしていたら切り替えてください)`,
      guessNone: "文字コードを推定できませんでした。UTF-8 として読んでいます。",
      pastedName: "text.txt",
      pasted: "貼り付けたテキスト",
      size: (b, c) => b === null ? `${c} 文字` : `${b} バイト、${c} 文字`,
      undecodable: (n) => `${n} か所をこの文字コードで読めず、� に置き換えました。文字コードを確かめてください。`,
      reread: (e) => `${e} として読み直しました。`,
      "check.title": "2. 確かめる",
      "check.rules": "調べる規則",
      "check.place": "行:桁",
      "check.char": "文字",
      "check.name": "名前",
      "check.finding": "内容",
      "check.rule": "規則",
      "check.text": "テキスト(見つかった所に色が付きます)",
      findings: (n) => n ? `${n} か所が壊れるおそれがあります。行を選ぶ(クリックか Enter)と、テキストの中で示します。` : "問題は見つかりませんでした。",
      findingsMore: (n) => `最初の ${n} か所を表示しています。`,
      alsoFound: "同じ所を見つけたほかの規則",
      filterNames: {},
      removed: "(削除)",
      remove: "削除",
      firstHalf: "前半", secondHalf: "後半",
      rulesChosen: ["調べる規則: ", "(開いて変更)"],
      rulesNone: "なし",
      "fix.title": "3. 直す",
      "fix.filter": "フィルター",
      "fix.apply": "適用",
      "fix.undo": "元に戻す",
      "fix.changes": "変更点(開いたときとの違い)",
      noChanges: "まだ変更はありません。",
      changedLines: (n) => `${n} 行が変わりました。`,
      moreChanges: (n) => `ほかに ${n} 行`,
      line: (n) => `${n} 行目`,
      applied: (f) => `「${f}」を適用しました。`,
      unchanged: (f) => `「${f}」では何も変わりませんでした。`,
      undone: "一つ前に戻しました。",
      "table.title": "Shift_JIS にない文字の置き換え表(フィルター 9)",
      "table.help": "Shift_JIS(コードページ 932)にない文字ごとに、代わりに書く文字を入れてください。答えはこのブラウザーに覚えておき、次から使います。空欄の文字はそのまま残り、「削除」にした文字は消えます。2 つに分かれて並ぶ文字(1/2 と 2/2)は、前半に答えを入れ、後半を「削除」にしてください。",
      "table.code": "符号",
      "table.answer": "代わりに書く文字",
      "table.apply": "表で置き換える",
      "table.export": "表を書き出す",
      "table.import": "表を読み込む",
      lackingNone: "Shift_JIS にない文字はありません。",
      lackingCount: (n) => `Shift_JIS にない文字が ${n} 種類あります。`,
      answerFor: (c) => `${c} の代わりに書く文字`,
      entries: (n) => `覚えている答え(${n} 件)`,
      emptyEntry: "(空行)",
      tableApplied: (n) => n ? `置き換えました。答えのない ${n} 文字はそのまま残りました。` : "置き換えました。",
      imported: (n, f) => `${f} から ${n} 件の答えを読み込みました。`,
      "save.title": "4. 保存する",
      "save.encoding": "保存する文字コード",
      "save.name": "ファイル名",
      "save.save": "保存",
      substitutes: (n, e) => `${n} 文字は ${e} で書けないため、似た文字か「?」で書かれます。上の置き換え表で先に直せます。`,
      allFit: (e) => `すべての文字が ${e} でそのまま書けます。`,
      saveAs: (f) => `保存するファイル名: ${f}`,
      saved: (f, e, n) => `保存しました: ${f} (${e}、${n} バイト)`,
      extOnly: (n, e, cp) => `次の ${n} 文字は ${e} のうち Microsoft の ${cp} にしかありません(NEC 特殊文字 ① Ⅰ ㈱ など、` +
        `NEC 選定 IBM 拡張文字と IBM 拡張文字 髙 \uFA11 など)。`,
      extReaders: {
        "euc-jp": "Python の euc_jp や iconv の EUC-JP はこのバイトを読めず、euc_jis_2004 は 髙 を 郄 と読みます。",
        "iso-2022-jp": "Python の iso2022_jp や iconv の ISO-2022-JP はこのバイトを読めません。",
      },
      extPlain: "これらを似た文字か JIS X 0208 の字体で書く(〓 は代わりの字がない文字)",
      extWritten: (n) => `${n} 文字を似た文字か JIS X 0208 の字体で書きました。`,
      enc: {
        "utf-8": "UTF-8", "utf-8-sig": "UTF-8(BOM 付き)", cp932: "Shift_JIS(Windows)",
        "euc-jp": "EUC-JP", "iso-2022-jp": "ISO-2022-JP(JIS)", "utf-16le-bom": "UTF-16LE(BOM 付き)",
      },
      "repair.title": "文字化けしているようです",
      "repair.all": "すべて受け入れる",
      "repair.stretch": "いまの表示 → 直すと",
      "repair.reading": "読み違え",
      "repair.decision": "直すか",
      repairSummary: (n, u) => `読み違えた文字コードで読み直すと、${n} か所が次のように直ります` +
        (u ? `(うち ${u} か所は失われたバイトを推測したもので、不確かです)` : "") + "。受け入れた所がテキストに入ります。",
      repairDecided: (a, r) => `受け入れ ${a} か所、断り ${r} か所。`,
      repairsMore: (n) => `最初の ${n} か所を表示しています(「すべて受け入れる」は全部を直します)。`,
      repairing: (p) => `文字化けを調べています… ${p}%`,
      accept: "受け入れる",
      refuse: "断る",
      sure: "確実",
      uncertain: (p) => `不確か(確からしさ ${p}%)`,
      accepted: "直しました。",
      refused: "そのままにしました。",
      acceptedAll: (n) => `${n} か所を直しました。`,
      chain: (c) => {
        const m = /^(.+?) read as (.+?)(?:, (twice|then read as (.+)))?$/.exec(c);
        if (m && m[4]) return `${m[1]} を ${m[2]} として読み、さらに ${m[4]} として読んだもの`;
        if (m) return `${m[1]} を ${m[2]} として読んだもの` + (m[3] ? "(2 回)" : "");
        return c === "ISO-2022-JP without its escape bytes" ? "エスケープ文字が抜けた ISO-2022-JP" : c;
      },
      zipRepaired: (n) => `${n} 個の名前を、どこでも文字化けしない UTF-8 の名前にしました:`,
      zipClean: "名前はどれも正しく読めます。直す所はありません。",
      zipFailed: (m) => `この ZIP ファイルは直せません: ${m}`,
      zipHow: (h) => `${h} として読みました`,
      zipSave: (f) => `${f} を保存`,
      loading: "準備しています…",
      loadFailed: (m) => `エンジンを読み込めませんでした: ${m}`,
      readFailed: (f, m) => `${f} を読めませんでした: ${m}`,
      failed: (m) => `できませんでした: ${m}`,
      footer: "このページはネットワークに接続せず、この中だけで動きます。",
      version: (v) => `エンジン ${v}`,
      langButton: "English",
    },
    en: {
      tagline: "Finds and fixes the characters that break in Japanese text. Your files never leave this computer.",
      "open.title": "1. Open",
      "open.help": "Drop files onto this page or choose them below (as many as you like).",
      "open.file": "Choose files",
      "open.pasteSummary": "Paste text",
      "open.pasteLabel": "Paste your text here",
      "open.pasteUse": "Use this text",
      "open.docs": "Open files:",
      "open.encoding": "Read as",
      "open.other": "Other…",
      "open.otherName": "Encoding name",
      guess: (e) => `Guessed encoding: ${e}`,
      guessDoubt: (e, a) => `Guessed encoding: ${e} (it could also be ${a}: switch if the text looks garbled)`,
      guessNone: "The encoding could not be guessed; the file is read as UTF-8.",
      pastedName: "text.txt",
      pasted: "Pasted text",
      size: (b, c) => b === null ? `${c} characters` : `${b} bytes, ${c} characters`,
      undecodable: (n) => `${n} places could not be read in this encoding and show as �. Check the encoding.`,
      reread: (e) => `Read again as ${e}.`,
      "check.title": "2. Check",
      "check.rules": "Rules",
      "check.place": "Line:col",
      "check.char": "Char",
      "check.name": "Name",
      "check.finding": "Finding",
      "check.rule": "Rule",
      "check.text": "Text (findings are highlighted)",
      findings: (n) => n ? `${n} places may break. Choose one (click or Enter) to see it in the text.` : "Nothing found.",
      findingsMore: (n) => `Showing the first ${n}.`,
      alsoFound: "other rules that found the same place",
      // The plug-in names its filters in Japanese only.
      filterNames: {
        cp932: ["To CP932-compatible characters", "Maps characters CP932 cannot carry to ones it can"],
        "cp932-reverse": ["From CP932-compatible characters", "Maps CP932-compatible characters back"],
        jisx0208: ["To JIS X 0208-compatible characters", "Maps characters JIS X 0208 cannot carry to ones it can"],
        "jisx0208-reverse": ["From JIS X 0208-compatible characters", "Maps JIS X 0208-compatible characters back"],
        "jisx0213-to-0208": ["JIS X 0213 ⇒ JIS X 0208", "Maps the jōyō kanji of JIS X 0213 to JIS X 0208-compatible ones"],
        "jisx0208-to-0213": ["JIS X 0208 ⇒ JIS X 0213", "Maps the new jōyō kanji JIS X 0208 lacks"],
        nfc: ["NFC normalization", "Normalizes the text to NFC"],
        nfd: ["NFD normalization", "Normalizes the text to NFD"],
        "sjis-auto": ["Shift_JIS automatic", "Turns what Shift_JIS cannot show into characters it can"],
        "sjis-replace": ["Shift_JIS by table", "Replaces what Shift_JIS cannot show with the answers given"],
      },
      removed: "(removed)",
      remove: "remove",
      firstHalf: "first half", secondHalf: "second half",
      rulesChosen: ["Rules: ", " (open to change)"],
      rulesNone: "none",
      "fix.title": "3. Fix",
      "fix.filter": "Filter",
      "fix.apply": "Apply",
      "fix.undo": "Undo",
      "fix.changes": "Changes (since the file was opened)",
      noChanges: "No changes yet.",
      changedLines: (n) => `${n} lines changed.`,
      moreChanges: (n) => `${n} more lines`,
      line: (n) => `line ${n}`,
      applied: (f) => `Applied “${f}”.`,
      unchanged: (f) => `“${f}” changed nothing.`,
      undone: "Undone.",
      "table.title": "Replacements for what Shift_JIS lacks (filter 9)",
      "table.help": "For each character Shift_JIS (code page 932) lacks, type what to write instead. Your answers are remembered in this browser for next time. Characters left blank stay as they are; those marked “remove” are deleted. A character listed in two halves (1/2 and 2/2) takes its answer in the first half, and the second half is marked “remove”.",
      "table.code": "Code",
      "table.answer": "Write instead",
      "table.apply": "Replace with the table",
      "table.export": "Export the table",
      "table.import": "Import a table",
      lackingNone: "Shift_JIS has every character of this text.",
      lackingCount: (n) => `Shift_JIS lacks ${n} of the characters used.`,
      answerFor: (c) => `What to write instead of ${c}`,
      entries: (n) => `Remembered answers (${n})`,
      emptyEntry: "(empty line)",
      tableApplied: (n) => n ? `Replaced. ${n} characters without an answer stay as they are.` : "Replaced.",
      imported: (n, f) => `Read ${n} answers from ${f}.`,
      "save.title": "4. Save",
      "save.encoding": "Save as",
      "save.name": "File name",
      "save.save": "Save",
      substitutes: (n, e) => `${n} characters cannot be written in ${e} and will be written as a look-alike or "?". The replacement table above can fix them first.`,
      allFit: (e) => `Every character can be written in ${e} as itself.`,
      saveAs: (f) => `Saves as ${f}`,
      saved: (f, e, n) => `Saved: ${f} (${e}, ${n} bytes)`,
      extOnly: (n, e, cp) => `These ${n} characters exist only in ${cp}, Microsoft's ${e} (the NEC special row: ① Ⅰ ㈱ …; ` +
        `the NEC-selected and IBM extension rows: 髙 \uFA11 …).`,
      extReaders: {
        "euc-jp": "Python's euc_jp and iconv's EUC-JP refuse their bytes, and euc_jis_2004 reads 髙 as 郄.",
        "iso-2022-jp": "Python's iso2022_jp and iconv's ISO-2022-JP refuse their bytes.",
      },
      extPlain: "Write them as look-alikes or their JIS X 0208 forms (〓 where there is none)",
      extWritten: (n) => `${n} characters written as look-alikes or their JIS X 0208 forms.`,
      enc: {
        "utf-8": "UTF-8", "utf-8-sig": "UTF-8 with BOM", cp932: "Shift_JIS (Windows)",
        "euc-jp": "EUC-JP", "iso-2022-jp": "ISO-2022-JP (JIS)", "utf-16le-bom": "UTF-16LE with BOM",
      },
      "repair.title": "This text looks garbled (mojibake)",
      "repair.all": "Accept all",
      "repair.stretch": "Shown now → repaired",
      "repair.reading": "Wrong reading",
      "repair.decision": "Repair?",
      repairSummary: (n, u) => `Read back in the encoding it was written in, ${n} places read as below` +
        (u ? ` (${u} of them guess bytes the wrong reading lost, and are uncertain)` : "") +
        ". What you accept goes into the text.",
      repairDecided: (a, r) => `${a} accepted, ${r} refused.`,
      repairsMore: (n) => `Showing the first ${n} (“Accept all” repairs every one).`,
      repairing: (p) => `Looking for mojibake… ${p}%`,
      accept: "Accept",
      refuse: "Refuse",
      sure: "sure",
      uncertain: (p) => `uncertain (${p}% confidence)`,
      accepted: "Repaired.",
      refused: "Left as it was.",
      acceptedAll: (n) => `Repaired ${n} places.`,
      chain: (c) => c,
      zipRepaired: (n) => `${n} names rewritten in UTF-8, which every tool reads:`,
      zipClean: "Every name reads correctly already; there is nothing to repair.",
      zipFailed: (m) => `This ZIP file cannot be repaired: ${m}`,
      zipHow: (h) => `read as ${h}`,
      zipSave: (f) => `Save ${f}`,
      loading: "Getting ready…",
      loadFailed: (m) => `The engine could not be loaded: ${m}`,
      readFailed: (f, m) => `${f} could not be read: ${m}`,
      failed: (m) => `That did not work: ${m}`,
      footer: "This page makes no network connection: everything happens inside it.",
      version: (v) => `engine ${v}`,
      langButton: "日本語",
    },
  };

  // Names the engine's decode takes; the guess gives one of the first ones.
  const IN_ENCODINGS = ["utf-8", "utf-8-sig", "utf-16", "shift_jis", "cp932", "euc-jp", "iso-2022-jp", "ascii"];
  // "utf-16le-bom" is the page's own: the engine writes no mark for utf-16le.
  const OUT_ENCODINGS = ["utf-8", "utf-8-sig", "cp932", "euc-jp", "iso-2022-jp", "utf-16le-bom"];
  const OUT_FOR_GUESS = { "utf-8-sig": "utf-8-sig", "utf-16": "utf-16le-bom", shift_jis: "cp932", cp932: "cp932",
                          "euc-jp": "euc-jp", "iso-2022-jp": "iso-2022-jp" };
  // What a saved file's name says of its encoding ("memo.shift_jis.txt"), and
  // the tags a name may carry already, which the new one takes the place of.
  const FILE_TAGS = { "utf-8": "utf-8", "utf-8-sig": "utf-8-bom", cp932: "shift_jis", "euc-jp": "euc-jp",
                      "iso-2022-jp": "iso-2022-jp", "utf-16le-bom": "utf-16le" };
  const KNOWN_TAGS = new Set([...Object.values(FILE_TAGS), ...IN_ENCODINGS, "sjis", "utf8", "eucjp", "jis",
                              "utf-16be", "cp51932", "cp50220"]);
  // Microsoft's EUC-JP (code page 51932) and ISO-2022-JP (50220) write rows
  // JIS X 0208 leaves empty: the NEC special characters (row 13) and the
  // NEC-selected and IBM extensions (rows 89-92), which other readers refuse
  // or read as other characters.
  const MICROSOFT_ONLY = { "euc-jp": "CP51932", "iso-2022-jp": "CP50220" };
  // Written instead of those, where the page can: the JIS X 0208 kanji an
  // extension kanji is a variant of, and look-alikes of the row 13 symbols
  // that have no compatibility decomposition. The others go by their
  // decomposition (㈱ (株), ㍻ 平成, Ⅳ IV, 塚 U+FA10 塚; a circled one
  // in parentheses: ① (1)), or as 〓 where that is no JIS X 0208 text either.
  const JIS_FORMS = new Map(Array.from(
    "髙高\uFA11崎德徳\uFA15熙昻昂曻昇栁柳桒桑淸清瀨瀬濵濱寬寛敎教橫横綠緑緖緒薰薫賴頼郞郎鄕郷靑青黑黒" +
    "悅悦甁瓶羡羨增増冝宜靍鶴靏鶴∑Σ〝“〟”￤｜").flatMap((c, i, all) => i % 2 ? [] : [[c, all[i + 1]]]));
  const GETA = "\u3013";
  const CODEPAGE = 932;
  const MAX_SHOWN = 1000;     // findings listed and marked; a bigger list only slows the page
  const MAX_DIFF_LINES = 500;
  const TABLE_FILE = "Quornel_SJIS.tbl";
  // The repair takes a text this many units at a time (to the next line
  // break), so that a long file leaves the page answering while it runs.
  const REPAIR_PIECE = 1 << 12;

  const $ = (id) => document.getElementById(id);
  const el = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  };
  // Text with each Latin word that holds a hyphen (EUC-JP, HYPHEN-MINUS,
  // look-alike) kept whole: a line breaks between words, not inside a name.
  const unbroken = (s) => s.split(/([\x21-\x7E]*\w-\w[\x21-\x7E]*)/).map((part, i) =>
    i % 2 ? el("span", { className: "word", textContent: part }) : part).filter((part) => part !== "");
  const say = (e, s) => e.replaceChildren(...unbroken(s));
  // The same of a text that names a file (where "\0" stands), which may break anywhere.
  const sayWithFile = (e, s, name) => e.replaceChildren(...s.split("\0").flatMap((part, i) =>
    i ? [el("span", { className: "file", textContent: name }), ...unbroken(part)] : unbroken(part)));
  // A table's row with the roles that keep it one for screen readers where
  // the narrow layout makes it a grid (the table's own are in page.html).
  const tableRow = (row) => {
    row.setAttribute("role", "row");
    for (const cell of row.cells) cell.setAttribute("role", "cell");
    return row;
  };
  const store = {
    get(key, fallback) {
      try { const v = localStorage.getItem("quornel." + key); return v === null ? fallback : JSON.parse(v); }
      catch { return fallback; }
    },
    set(key, value) { try { localStorage.setItem("quornel." + key, JSON.stringify(value)); } catch { /* private mode */ } },
  };

  let q = null;
  let lang = store.get("lang", "ja") === "en" ? "en" : "ja";
  const docs = [];
  let doc = null;
  let shownFindings = [];  // the listed ones, with their offsets in the text
  let marks = [];
  let table = store.get("table", []);
  const drafts = new Map();  // answers typed but not yet applied, by unit
  const zips = [];           // ZIP files opened: their repaired archives
  let repairJob = null;      // the repair under way: { doc, text }

  const t = (key, ...args) => {
    const v = TEXTS[lang][key];
    return typeof v === "function" ? v(...args) : v;
  };
  function status(message, error = false) {
    $("status").textContent = message;
    $("status").classList.toggle("error", error);
  }
  const codePoints = (s) => Array.from(s, (c) => "U+" + c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")).join(" ");
  // The Unicode name; `language` "ja" gives the name Japanese users know
  // where there is one (for display only: the Unicode name is what code reads).
  function charName(s, language = "en") {
    try { return q.characterName(s, { language }); } catch { return ""; }
  }
  // A combining mark on its own gets a dotted circle to sit on.
  const shown = (s) => /^\p{M}/u.test(s) ? "\u25CC" + s : s;

  // An encoding chooser: a select of known names and "other" with a text field.
  function chooser(select, other, values, label) {
    const fill = () => {
      const keep = select.value;
      select.replaceChildren(...values.map((v) => el("option", { value: v, textContent: label(v) })),
                             el("option", { value: "", textContent: t("open.other") }));
      select.value = keep;
      other.setAttribute("aria-label", t("open.otherName"));
    };
    return {
      fill,
      get value() { return select.value || other.value.trim(); },
      set value(v) {
        select.value = values.includes(v) ? v : "";
        if (!values.includes(v)) other.value = v;
        other.hidden = select.value !== "";
      },
      label: () => select.value ? label(select.value) : other.value.trim(),
      onChange(fn) {
        select.addEventListener("change", () => {
          other.hidden = select.value !== "";
          if (select.value || other.value.trim()) fn();
          if (!select.value) other.focus();
        });
        other.addEventListener("change", fn);
      },
    };
  }
  const inEnc = chooser($("in-enc"), $("in-enc-other"), IN_ENCODINGS, (v) => v);
  const outEnc = chooser($("out-enc"), $("out-enc-other"), OUT_ENCODINGS, (v) => t("enc")[v]);

  // --- Opening ----------------------------------------------------------------

  function decodeDoc(d) {
    const text = q.decode(d.bytes, d.encoding, { errors: "replace" });
    d.original = d.text = text;
    d.history = [];
    d.undecodable = 0;
    try {
      q.decode(d.bytes, d.encoding);
    } catch (e) {
      if (!(e instanceof TypeError)) throw e;
      // What "replace" put in and "ignore" left out: one U+FFFD for each place
      // that could not be read (a U+FFFD the file holds itself is in both).
      const count = (s) => s.split("\uFFFD").length - 1;
      d.undecodable = Math.max(1, count(text) - count(q.decode(d.bytes, d.encoding, { errors: "ignore" })));
      d.decodeError = e.message;
    }
  }

  async function openFiles(files) {
    let first = null;
    status("");
    for (const file of files) {
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (q.looksLikeZip(bytes)) {
          openZip(file.name, bytes);
          continue;
        }
        const guess = q.guess(bytes);
        const d = { name: file.name, bytes, guess, encoding: guess.commandLine || "utf-8" };
        decodeDoc(d);
        d.outEncoding = OUT_FOR_GUESS[d.encoding] || "utf-8";
        d.saveName = file.name;
        docs.push(d);
        first ??= d;
      } catch (e) {
        status(t("readFailed", file.name, e.message), true);
      }
    }
    if (first) select(first);
  }

  function openText(text) {
    const d = { name: t("pastedName"), bytes: null, guess: null, encoding: null, original: text, text,
                history: [], undecodable: 0, outEncoding: "utf-8", saveName: t("pastedName") };
    docs.push(d);
    select(d);
  }

  function select(d) {
    doc = d;
    drafts.clear();
    inEnc.value = d.encoding || "utf-8";
    outEnc.value = d.outEncoding;
    $("out-name").value = d.saveName;
    renderAll();
  }

  function renderDocs() {
    $("docs").hidden = docs.length < 2;
    $("docs").replaceChildren($("h-docs"), ...docs.map((d) => {
      const b = el("button", { type: "button", className: "plain", textContent: d.name });
      b.setAttribute("aria-pressed", String(d === doc));
      b.addEventListener("click", () => select(d));
      return b;
    }));
  }

  function renderDoc() {
    $("doc").hidden = !doc;
    document.querySelectorAll(".needs-doc").forEach((s) => { s.hidden = !doc; });
    if (!doc) return;
    $("doc-name").textContent = doc.bytes ? doc.name : t("pasted");
    $("doc-size").textContent = t("size", doc.bytes ? doc.bytes.length : null, doc.text.length);
    const g = doc.guess;
    const guess = $("doc-guess");
    guess.hidden = !g;
    guess.dataset.encoding = g?.commandLine || "";
    guess.dataset.alternative = g?.alternative || "";
    if (g) {
      guess.textContent = !g.commandLine ? t("guessNone")
        : g.alternative ? t("guessDoubt", g.commandLine, g.alternative) : t("guess", g.commandLine);
    }
    $("in-enc").parentElement.hidden = !doc.bytes;
    $("doc-errors").textContent = doc.undecodable ? t("undecodable", doc.undecodable) + ` (${doc.decodeError})` : "";
    $("doc-errors").dataset.count = doc.undecodable;
  }

  // --- Mojibake -------------------------------------------------------------------

  // A control (what a Latin-1 reading makes of 80-9F) shows as nothing: it
  // is written out, as `quornel repair --explain` writes it.
  function visible(s) {
    return s.split(/([\u0000-\u001f\u007f-\u009f])/).filter(Boolean).map((piece) =>
      /^[\u0000-\u001f\u007f-\u009f]$/.test(piece)
        ? el("span", { className: "ctl", textContent: "U+" + piece.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0") })
        : piece);
  }

  // The text the repair was found in with the accepted changes made.
  function composed(r) {
    let out = "", at = 0;
    r.changes.forEach((c, i) => {
      if (r.decisions[i] !== "accepted") return;
      out += r.base.slice(at, c.start) + c.after;
      at = c.end;
    });
    return out + r.base.slice(at);
  }
  const repairKey = (c) => `${c.chain}\u0000${c.before}`;

  // Shows what the repair found in the text, looking again when the text
  // is no longer what the repair's decisions make of it (another reading,
  // a filter, undo); what was refused stays refused.
  function renderRepair() {
    const d = doc;
    if (!d) {
      $("garbled").hidden = true;
      return;
    }
    if (d.repair && composed(d.repair) === d.text) {
      showRepair(d.repair);
      return;
    }
    if (d.repair) {
      d.refused = new Set(d.repair.changes.filter((c, i) => d.repair.decisions[i] === "refused").map(repairKey));
      d.repair = null;
    }
    $("garbled").hidden = true;
    if (!(repairJob && repairJob.doc === d && repairJob.text === d.text)) findRepairs(d);
  }

  // Repairs the text a piece at a time, each to a line break (the engine
  // repairs each line on its own, so the pieces' changes are the whole
  // text's), giving the page back between pieces. A newer run, or another
  // text, ends an older one.
  async function findRepairs(d) {
    const text = d.text;
    const job = repairJob = { doc: d, text };
    const progress = $("repair-progress");
    const changes = [];
    try {
      if (q.mayBeGarbled(text)) {
        for (let at = 0; at < text.length;) {
          await new Promise((resolve) => setTimeout(resolve, 0));
          if (repairJob !== job) return;
          const end = at + REPAIR_PIECE >= text.length ? text.length : (text.indexOf("\n", at + REPAIR_PIECE) + 1 || text.length);
          for (const c of q.repair(text.slice(at, end)).changes) changes.push({ ...c, start: c.start + at, end: c.end + at });
          at = end;
          progress.hidden = at === text.length || doc !== d;
          progress.textContent = t("repairing", Math.floor(100 * at / text.length));
        }
      }
    } catch (e) {
      status(t("failed", e.message), true);
      changes.length = 0;
    } finally {
      if (repairJob === job) {
        repairJob = null;
        progress.hidden = true;
      }
    }
    if (d.text !== text) return;
    d.repair = { base: text, changes, decisions: changes.map((c) => d.refused?.has(repairKey(c)) ? "refused" : "pending") };
    if (doc === d) showRepair(d.repair);
  }

  function showRepair(r) {
    $("garbled").hidden = !r.changes.length;
    if (!r.changes.length) return;
    const uncertain = r.changes.filter((c) => !c.sure).length;
    const accepted = r.decisions.filter((x) => x === "accepted").length;
    const refused = r.decisions.filter((x) => x === "refused").length;
    $("repair-summary").textContent = t("repairSummary", r.changes.length, uncertain) +
      (accepted || refused ? " " + t("repairDecided", accepted, refused) : "") +
      (r.changes.length > MAX_SHOWN ? " " + t("repairsMore", MAX_SHOWN) : "");
    $("repair-all").disabled = accepted === r.changes.length;
    const starts = lineStarts(r.base);
    let line = 0;
    $("repairs").querySelector("tbody").replaceChildren(...r.changes.slice(0, MAX_SHOWN).map((c, i) => {
      while (line + 1 < starts.length && starts[line + 1] <= c.start) line++;
      const column = Array.from(r.base.slice(starts[line], c.start)).length + 1;
      const decision = r.decisions[i];
      const button = (kind) => {
        const b = el("button", { type: "button", className: `plain ${kind}`, textContent: t(kind) });
        b.setAttribute("aria-pressed", String(decision === (kind === "accept" ? "accepted" : "refused")));
        return b;
      };
      const percent = Math.floor(c.confidence * 100);
      const row = el("tr", {},
        el("td", { className: "place", textContent: `${line + 1}:${column}` }),
        el("td", { className: "stretch" }, el("del", {}, ...visible(c.before)), " → ", el("ins", {}, ...visible(c.after))),
        el("td", { className: "reading" }, ...unbroken(t("chain", c.chain)), el("br"),
           c.sure ? el("span", { textContent: t("sure") }) : el("span", { className: "uncertain", textContent: t("uncertain", percent) })),
        el("td", { className: "decide" }, button("accept"), " ", button("refuse")));
      Object.assign(row.dataset, { index: i, decision, line: line + 1, column, before: c.before, after: c.after,
                                   chain: c.chain, sure: c.sure, percent });
      return tableRow(row);
    }));
  }

  function decide(indexes, decision) {
    const r = doc.repair;
    for (const i of indexes) r.decisions[i] = decision;
    if (!setText(composed(r))) showRepair(r);
  }

  function openZip(name, bytes) {
    const z = { name, saveName: name.replace(/\.zip$/i, "") + "-repaired.zip", changes: [], url: null, error: null };
    try {
      const { archive, changes } = q.repairZip(bytes);
      z.changes = changes;
      if (changes.length) z.url = URL.createObjectURL(new Blob([archive], { type: "application/zip" }));
    } catch (e) {
      z.error = e.message;
    }
    zips.push(z);
    renderZips();
  }

  // A stored name as the tools that garble it show it: read as CP437.
  function storedName(bytes) {
    try { return q.decode(bytes, 437, { errors: "replace" }); } catch { return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" "); }
  }

  function renderZips() {
    $("zips").hidden = !zips.length;
    $("zips").replaceChildren(...zips.map((z) => {
      const box = el("div", { className: "zip" });
      box.dataset.name = z.name;
      const says = z.error ? t("zipFailed", z.error) : z.changes.length ? t("zipRepaired", z.changes.length) : t("zipClean");
      box.append(el("p", { className: z.error ? "warn" : "" }, el("strong", { textContent: z.name }), " " + says));
      if (z.changes.length) {
        box.append(el("ul", {}, ...z.changes.map((c) => el("li", {}, el("del", { textContent: storedName(c.before) }),
          " → ", el("ins", { textContent: c.after }), el("span", { className: "note", textContent: ` (${t("zipHow", c.how)})` })))));
      }
      if (z.url) box.append(el("a", { className: "file-button", href: z.url, download: z.saveName, textContent: t("zipSave", z.saveName) }));
      return box;
    }));
  }

  // --- Checking -----------------------------------------------------------------

  // A rule's name, on one line, with what it finds as its title.
  const ruleName = (r) => el("span", { className: "rule-name", textContent: r,
                                       title: q.ruleDescription(r, { language: lang }) });
  const checkedRules = () => [...$("rules").querySelectorAll("input:checked")].map((b) => b.value);

  function renderRulesSummary(rules) {
    const [before, after] = t("rulesChosen");
    $("rules-summary").replaceChildren(before, ...(rules.length
      ? rules.flatMap((r, i) => [i ? ", " : "", ruleName(r)]) : [t("rulesNone")]), after);
  }

  function renderRules() {
    const chosen = store.get("rules", ["shift_jis"]).filter((r) => q.checkRules().includes(r));
    renderRulesSummary(chosen);
    $("rules").replaceChildren($("rules").firstElementChild, ...q.checkRules().map((r) => {
      const box = el("input", { type: "checkbox", value: r, checked: chosen.includes(r) });
      box.addEventListener("change", () => {
        const rules = checkedRules();
        store.set("rules", rules);
        renderRulesSummary(rules);
        renderCheck();
      });
      // The engine gives a rule without a description its name.
      const desc = q.ruleDescription(r, { language: lang });
      return el("label", {}, box, " ", ruleName(r), desc !== r ? el("span", { className: "rule-desc" }, ...unbroken(desc)) : "");
    }));
  }

  function lineStarts(text) {
    const starts = [0];
    for (const m of text.matchAll(/\r\n|\r|\n/g)) starts.push(m.index + m[0].length);
    return starts;
  }
  // Columns count code points from 1.
  function offsetOf(text, starts, line, column) {
    let i = starts[line - 1] ?? text.length;
    for (let c = 1; c < column && i < text.length; c++) {
      const u = text.charCodeAt(i);
      i += u >= 0xD800 && u < 0xDC00 && (text.charCodeAt(i + 1) & 0xFC00) === 0xDC00 ? 2 : 1;
    }
    return i;
  }

  // The rule that speaks for a place, and the others that found it: "shift_jis (+jisx0208, ansi)".
  function rulesCell(f) {
    const cell = el("td", { className: "rule" }, ruleName(f.rule));
    if (f.also.length) {
      cell.append(" ", el("span", { className: "also", title: t("alsoFound") },
                          "(+", ...f.also.flatMap((r, i) => [i ? ", " : "", ruleName(r)]), ")"));
    }
    return cell;
  }

  function renderCheck() {
    const rules = checkedRules();
    const text = doc.text;
    let findings = [];
    try {
      findings = rules.length ? q.check(text, { rules, codepage: CODEPAGE, language: lang }) : [];
    } catch (e) {
      status(t("failed", e.message), true);
    }
    // One row for each place, the finding that speaks for it, as the command line shows them.
    const places = findings.filter((f) => f.speaks);
    const starts = lineStarts(text);
    const listed = places.slice(0, MAX_SHOWN).map((f, i) => ({
      ...f, i, start: offsetOf(text, starts, f.line, f.column), end: offsetOf(text, starts, f.line, f.endColumn),
    }));
    say($("findings-summary"), t("findings", places.length) +
      (places.length > MAX_SHOWN ? " " + t("findingsMore", MAX_SHOWN) : ""));
    $("findings").querySelector("tbody").replaceChildren(...listed.map((f) => {
      const row = el("tr", {},
        el("td", { className: "place" }, el("button", { type: "button", className: "plain", textContent: `${f.line}:${f.column}` })),
        el("td", { className: "char", textContent: shown(f.text) }),
        el("td", { className: "message" }, ...unbroken(f.message)),
        rulesCell(f));
      Object.assign(row.dataset, { index: f.i, line: f.line, column: f.column, endColumn: f.endColumn, rule: f.rule,
                                   also: f.also.join(","), text: f.text, replacement: f.replacement ?? "" });
      if (f.replacement === null) delete row.dataset.replacement;
      return tableRow(row);
    }));
    // Marks go where findings start, in text order; one overlapping an earlier
    // mark (two rules on one character) is selected without a mark of its own.
    const parts = [];
    marks = [];
    let at = 0;
    for (const f of [...listed].sort((a, b) => a.start - b.start)) {
      if (f.start < at) continue;
      parts.push(text.slice(at, f.start));
      const m = el("mark", { textContent: text.slice(f.start, f.end) || " ", title: f.message });
      m.dataset.index = f.i;
      marks[f.i] = m;
      parts.push(m);
      at = f.end;
    }
    parts.push(text.slice(at));
    $("text").replaceChildren(...parts);
    shownFindings = listed;
  }

  function showFinding(i) {
    const rows = $("findings").querySelectorAll("tbody tr");
    rows.forEach((r) => r.classList.toggle("current", Number(r.dataset.index) === i));
    $("text").querySelectorAll("mark.current").forEach((m) => m.classList.remove("current"));
    const f = shownFindings[i];
    let node = marks[i];
    const range = document.createRange();
    if (node) {
      node.classList.add("current");
      range.selectNodeContents(node);
    } else {
      node = marks.find((m, j) => m && shownFindings[j].start <= f.start && f.start < shownFindings[j].end);
      if (!node) return;
      range.selectNodeContents(node);
      node.classList.add("current");
    }
    node.scrollIntoView({ block: "nearest" });
    const sel = getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // --- Fixing -----------------------------------------------------------------

  // Myers' O(ND) difference of two arrays: the changed runs [aStart, aEnd,
  // bStart, bEnd]. Past `limit` edits it stops looking and calls the whole
  // middle one change, so a text the filter rewrote everywhere stays quick.
  function changes(a, b, limit) {
    let s = 0, ea = a.length, eb = b.length;
    while (s < ea && s < eb && a[s] === b[s]) s++;
    while (ea > s && eb > s && a[ea - 1] === b[eb - 1]) { ea--; eb--; }
    const n = ea - s, m = eb - s;
    if (!n && !m) return [];
    const off = n + m + 1;
    const v = new Int32Array(2 * off + 1);
    const trace = [];
    let d = 0;
    search: for (; d <= limit; d++) {
      trace.push(v.slice(off - d, off + d + 1));
      for (let k = -d; k <= d; k += 2) {
        let x = k === -d || (k !== d && v[off + k - 1] < v[off + k + 1]) ? v[off + k + 1] : v[off + k - 1] + 1;
        let y = x - k;
        while (x < n && y < m && a[s + x] === b[s + y]) { x++; y++; }
        v[off + k] = x;
        if (x >= n && y >= m) break search;
      }
    }
    if (d > limit) return [[s, ea, s, eb]];
    const deleted = new Uint8Array(n), inserted = new Uint8Array(m);
    for (let x = n, y = m; d > 0; d--) {
      const V = trace[d], k = x - y;
      const down = k === -d || (k !== d && V[k - 1 + d] < V[k + 1 + d]);
      const px = V[(down ? k + 1 : k - 1) + d], py = px - (down ? k + 1 : k - 1);
      if (down) inserted[py] = 1; else deleted[px] = 1;
      x = px; y = py;
    }
    const runs = [];
    for (let i = 0, j = 0; i < n || j < m;) {
      if (i < n && j < m && !deleted[i] && !inserted[j]) { i++; j++; continue; }
      const i0 = i, j0 = j;
      while ((i < n && deleted[i]) || (j < m && inserted[j])) {
        while (i < n && deleted[i]) i++;
        while (j < m && inserted[j]) j++;
      }
      runs.push([s + i0, s + i, s + j0, s + j]);
    }
    return runs;
  }

  const splitLines = (s) => s.split(/(?<=\r\n|\r(?!\n)|\n)/);
  const stripBreak = (s) => s.replace(/\r?\n$|\r$/, "");

  function marked(line, runs, side, tag) {
    const cps = Array.from(stripBreak(line));
    const parts = [];
    let at = 0;
    for (const r of runs) {
      const [from, to] = side === 0 ? [r[0], r[1]] : [r[2], r[3]];
      if (from === to) continue;
      parts.push(cps.slice(at, from).join(""), el(tag, { textContent: cps.slice(from, to).join("") }));
      at = to;
    }
    parts.push(cps.slice(at).join(""));
    return parts;
  }

  function renderDiff() {
    const box = $("diff");
    if (doc.original === doc.text) {
      box.replaceChildren(el("p", { className: "note", textContent: t("noChanges") }));
      return;
    }
    const a = splitLines(doc.original), b = splitLines(doc.text);
    // The filters keep line breaks, so lines pair up by number; only a text
    // whose line count changed needs the search for what moved.
    const runs = a.length !== b.length ? changes(a, b, 1000)
      : a.flatMap((line, i) => line === b[i] ? [] : [[i, i + 1, i, i + 1]]);
    const hunks = [];
    for (const [a0, a1, b0, b1] of runs) {
      for (let i = 0; i < Math.max(a1 - a0, b1 - b0); i++) {
        const old = a0 + i < a1 ? a[a0 + i] : null, neu = b0 + i < b1 ? b[b0 + i] : null;
        if (old === neu) continue;
        hunks.push({ old, neu, line: (neu !== null ? b0 : a0) + i + 1 });
      }
    }
    const parts = [el("p", { className: "note", textContent: t("changedLines", hunks.length) })];
    for (const h of hunks.slice(0, MAX_DIFF_LINES)) {
      const oa = h.old === null ? [] : Array.from(stripBreak(h.old));
      const na = h.neu === null ? [] : Array.from(stripBreak(h.neu));
      // A very long line is marked from its first to its last change.
      const runs = changes(oa, na, oa.length + na.length > 20000 ? 0 : 200);
      const hunk = el("div", { className: "hunk" }, el("div", { className: "ln", textContent: t("line", h.line) }));
      if (h.old !== null) hunk.append(el("div", { className: "old" }, ...marked(h.old, runs, 0, "del")));
      if (h.neu !== null) hunk.append(el("div", { className: "new" }, ...marked(h.neu, runs, 1, "ins")));
      parts.push(hunk);
    }
    if (hunks.length > MAX_DIFF_LINES) parts.push(el("p", { className: "note", textContent: t("moreChanges", hunks.length - MAX_DIFF_LINES) }));
    box.replaceChildren(...parts);
  }

  function setText(text) {
    if (text === doc.text) return false;
    doc.history.push(doc.text);
    doc.text = text;
    renderText();
    return true;
  }

  function renderFilters() {
    const sel = $("filter");
    const keep = sel.value;
    sel.replaceChildren(...q.filters().filter((f) => f.index !== 9).map((f) =>
      el("option", { value: String(f.index), textContent: `${f.index} ${f.shortName}: ${filterText(f)[0]}` })));
    if (keep) sel.value = keep;
    renderFilterDesc();
  }
  const filterText = (f) => t("filterNames")[f.shortName] ?? [f.name, f.description];
  const filterOf = (value) => q.filters().find((f) => String(f.index) === value);
  function renderFilterDesc() {
    const f = filterOf($("filter").value);
    $("filter-desc").textContent = f ? filterText(f)[1] : "";
  }

  // --- Filter 9's table ----------------------------------------------------------

  const keyOf = (entry) => entry.slice(0, 1);
  function remembered(unit) {
    const e = table.find((x) => x.length && keyOf(x) === unit);
    return e === undefined ? undefined : e.slice(1);
  }
  const unitLabel = (u) => /[\uD800-\uDFFF]/.test(u) ? "\uFFFD" : shown(u);

  // The table keys single UTF-16 units, so a character beyond the BMP comes
  // as its two halves: each is shown as the whole character, marked 1/2 or 2/2.
  function unitCell(unit) {
    const u = unit.charCodeAt(0);
    if (u < 0xD800 || u > 0xDFFF) return [shown(unit), charName(unit, lang)];
    const at = doc.text.indexOf(unit);
    const whole = String.fromCodePoint(doc.text.codePointAt(u < 0xDC00 ? at : at - 1) ?? 0xFFFD);
    const pair = whole.length === 2 ? whole : "\uFFFD";
    return [el("span", {}, pair, el("span", { className: "half", textContent: u < 0xDC00 ? " 1/2" : " 2/2" })),
            `${charName(pair, lang)} (${t(u < 0xDC00 ? "firstHalf" : "secondHalf")})`];
  }

  function renderLacking() {
    let lacking = [];
    try { lacking = q.lacking(doc.text); } catch (e) { status(t("failed", e.message), true); }
    $("lacking-summary").textContent = lacking.length ? t("lackingCount", lacking.length) : t("lackingNone");
    $("lacking").parentElement.hidden = !lacking.length;
    $("table-apply").disabled = !lacking.length;
    $("lacking").querySelector("tbody").replaceChildren(...lacking.map(({ unit, suggestion }) => {
      // An answer of nothing (the key alone in the table) removes the character.
      const saved = remembered(unit);
      const answer = drafts.get(unit) ?? { value: saved ?? suggestion, remove: saved === "" };
      const [char, name] = unitCell(unit);
      const input = el("input", { type: "text", value: answer.value, autocomplete: "off", spellcheck: false });
      const remove = el("input", { type: "checkbox", checked: answer.remove });
      input.disabled = remove.checked;
      input.dataset.unit = unit;
      input.setAttribute("aria-label", t("answerFor", typeof char === "string" ? char : char.textContent));
      const draft = () => {
        input.disabled = remove.checked;
        drafts.set(unit, { value: input.value, remove: remove.checked });
      };
      input.addEventListener("input", draft);
      remove.addEventListener("change", draft);
      const row = el("tr", {}, el("td", { className: "char" }, char), el("td", { className: "code", textContent: codePoints(unit) }),
        el("td", { className: "name" }, ...unbroken(name)),
        el("td", { className: "answer" }, input, " ", el("label", {}, remove, " " + t("remove"))));
      row.dataset.remove = remove.checked;
      remove.addEventListener("change", () => { row.dataset.remove = remove.checked; });
      return tableRow(row);
    }));
  }

  function renderTable() {
    $("table-count").textContent = t("entries", table.length);
    $("table-entries").querySelector("ol").replaceChildren(...table.map((e) => {
      const li = el("li", { textContent: !e.length ? t("emptyEntry")
        : `${unitLabel(keyOf(e))} → ${e.length > 1 ? e.slice(1) : t("removed")}  (${codePoints(keyOf(e))})` });
      li.dataset.entry = e;
      return li;
    }));
    $("table-export").disabled = !table.length;
  }

  function setTable(entries) {
    table = entries;
    store.set("table", entries);
    renderTable();
  }

  function applyTable() {
    const entries = table.slice();
    for (const input of $("lacking").querySelectorAll("input[type=text]")) {
      const unit = input.dataset.unit;
      const remove = input.closest("tr").dataset.remove === "true";
      if (!remove && input.value === "") continue;  // unanswered: stays as it is
      const entry = unit + (remove ? "" : input.value);
      const at = entries.findIndex((e) => e.length && keyOf(e) === unit);
      if (at >= 0) entries[at] = entry; else entries.unshift(entry);
    }
    try {
      const r = q.applyTable(doc.text, entries);
      drafts.clear();
      setTable(r.entries);
      if (!setText(r.text)) renderLacking();
      status(t("tableApplied", r.unanswered.length));
    } catch (e) {
      status(t("failed", e.message), true);
    }
  }

  // --- Saving ------------------------------------------------------------------

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const a = el("a", { href: url, download: name, hidden: true });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function encodeFor(text, encoding) {
    if (encoding !== "utf-16le-bom") return q.encode(text, encoding, { errors: "lookalike" });
    const body = q.encode(text, "utf-16le", { errors: "lookalike" });
    const out = new Uint8Array(body.length + 2);
    out.set([0xFF, 0xFE]);
    out.set(body, 2);
    return out;
  }

  // The name a file is saved under: the name given with the encoding's tag
  // before its extension ("memo.txt" as Shift_JIS is "memo.shift_jis.txt");
  // a tag the name has already gives way to the new one.
  function savedName(name, encoding) {
    const tag = FILE_TAGS[encoding] ?? encoding.toLowerCase().replace(/[^a-z0-9_-]+/g, "-").replace(/^-+|-+$/g, "");
    const dot = name.lastIndexOf(".");
    let stem = dot > 0 ? name.slice(0, dot) : name;
    let extension = dot > 0 ? name.slice(dot) : "";
    if (KNOWN_TAGS.has(extension.slice(1).toLowerCase())) {
      extension = "";
    } else {
      const inner = stem.lastIndexOf(".");
      if (inner > 0 && KNOWN_TAGS.has(stem.slice(inner + 1).toLowerCase())) stem = stem.slice(0, inner);
    }
    return tag ? `${stem}.${tag}${extension}` : name;
  }

  // The characters of `text` that only Microsoft's EUC-JP and ISO-2022-JP
  // have, each once, in the order they come. A character is looked up once:
  // those not seen yet go to the encoder together, one to a line, and one
  // whose two bytes fall in row 13 or rows 89-92 is Microsoft's alone.
  const microsoftOnlyKnown = new Map();
  function microsoftOnly(text) {
    const chars = new Set();
    for (const c of text) {
      if (c.length === 1 && c >= "\u2100" && (c < "\uD800" || c > "\uDFFF")) chars.add(c);
    }
    const unknown = [...chars].filter((c) => !microsoftOnlyKnown.has(c));
    if (unknown.length) {
      const bytes = q.encode(unknown.map((c) => c + "\n").join(""), "euc-jp", { errors: "replace" });
      let at = 0;
      for (const c of unknown) {
        const end = bytes.indexOf(0x0A, at);
        microsoftOnlyKnown.set(c, end - at === 2 && (bytes[at] === 0xAD || (bytes[at] >= 0xF9 && bytes[at] <= 0xFC)));
        at = end + 1;
      }
    }
    return [...chars].filter((c) => microsoftOnlyKnown.get(c));
  }

  // What standard EUC-JP and ISO-2022-JP write for a character only
  // Microsoft's have.
  const jisForms = new Map();
  const isJis = (s) => {
    try { q.encode(s, "euc-jp"); } catch { return false; }
    return !microsoftOnly(s).length;
  };
  function jisForm(c) {
    if (!jisForms.has(c)) {
      const nfkc = c.normalize("NFKC");
      const decomposed = nfkc === c ? null : charName(c).startsWith("CIRCLED ") ? `(${nfkc})` : nfkc;
      jisForms.set(c, [JIS_FORMS.get(c), decomposed].find((s) => s && isJis(s)) ?? GETA);
    }
    return jisForms.get(c);
  }

  // The characters of the document only Microsoft's form of `encoding` has
  // (none for the other encodings), found again only when the text changed.
  function microsoftChars(d, encoding) {
    if (!MICROSOFT_ONLY[encoding]) return [];
    if (d.microsoft?.text !== d.text) d.microsoft = { text: d.text, chars: microsoftOnly(d.text) };
    return d.microsoft.chars;
  }

  // The text as it is written in `encoding`: with the JIS X 0208 forms in,
  // where the person asked for them.
  function textToSave(d, encoding) {
    const only = microsoftChars(d, encoding);
    if (!only.length || !d.jisForms) return { text: d.text, rewritten: 0 };
    const forms = new Map(only.map((c) => [c, jisForm(c)]));
    return { text: d.text.replace(/[\u2100-\uFFFF]/g, (c) => forms.get(c) ?? c), rewritten: only.length };
  }

  function renderMicrosoftOnly(enc) {
    const only = enc ? microsoftChars(doc, enc) : [];
    $("microsoft").hidden = !only.length;
    if (!only.length) {
      $("microsoft-summary").replaceChildren();
      $("microsoft-list").replaceChildren();
      return;
    }
    say($("microsoft-summary"), t("extOnly", only.length, outEnc.label(), MICROSOFT_ONLY[enc]) + " " +
        t("extReaders")[enc]);
    $("microsoft-list").replaceChildren(...only.map((c) => {
      const li = el("li", {}, ...unbroken(q.characterLabel(c, { language: lang })), " → ",
                    el("span", { className: "form", textContent: jisForm(c) }));
      Object.assign(li.dataset, { char: c, form: jisForm(c) });
      return li;
    }));
    $("jis-forms").checked = Boolean(doc.jisForms);
  }

  function renderSave() {
    const enc = outEnc.value;
    const info = $("save-info");
    doc.outEncoding = enc;
    let error = !enc;
    try {
      renderMicrosoftOnly(enc);
    } catch (e) {
      status(t("failed", e.message), true);
    }
    if (enc) {
      try {
        const n = q.substitutes(textToSave(doc, enc).text, enc === "utf-16le-bom" ? "utf-16le" : enc);
        say(info, n ? t("substitutes", n, outEnc.label()) : t("allFit", outEnc.label()));
        info.dataset.substitutes = n;
      } catch (e) {
        info.textContent = e.message;
        error = true;
      }
    } else {
      info.textContent = "";
    }
    info.classList.toggle("warn", error || Number(info.dataset.substitutes) > 0);
    const name = $("out-name").value.trim();
    $("save").disabled = error || !name;
    sayWithFile($("save-as"), enc && name && !error ? t("saveAs", "\0") : "", savedName(name, enc));
    // The last save of this document, said again only when it reads
    // otherwise (the status is read out each time it changes).
    const done = $("save-done");
    const s = doc.saved;
    const said = !s ? "" : t("saved", "\0", t("enc")[s.encoding] ?? s.encoding, s.size) +
      (s.rewritten ? " " + t("extWritten", s.rewritten) : "");
    if (said.replace("\0", s?.name) !== done.textContent) sayWithFile(done, said, s?.name);
    done.classList.remove("warn");
  }

  function save() {
    const done = $("save-done");
    try {
      const enc = outEnc.value;
      const name = savedName($("out-name").value.trim(), enc);
      const { text, rewritten } = textToSave(doc, enc);
      const bytes = encodeFor(text, enc);
      download(bytes, name);
      doc.saved = { name, encoding: enc, size: bytes.length, rewritten };
      done.replaceChildren();  // a second save is said again
      renderSave();
    } catch (e) {
      done.textContent = t("failed", e.message);
      done.classList.add("warn");
    }
  }

  // --- Putting it together -------------------------------------------------------

  function renderText() {
    renderRepair();
    renderCheck();
    renderDiff();
    renderLacking();
    renderSave();
    $("doc-size").textContent = t("size", doc.bytes ? doc.bytes.length : null, doc.text.length);
    $("undo").disabled = !doc.history.length;
  }

  function renderAll() {
    renderDocs();
    renderDoc();
    renderZips();
    if (doc) renderText();
  }

  function setLang(l) {
    lang = l;
    store.set("lang", l);
    document.documentElement.lang = l;
    document.querySelectorAll("[data-t]").forEach((e) => say(e, t(e.dataset.t)));
    $("lang").textContent = t("langButton");
    $("lang").lang = l === "ja" ? "en" : "ja";
    inEnc.fill();
    outEnc.fill();
    if (q) {
      $("version").textContent = t("version", q.version);
      renderRules();
      renderFilters();
      renderTable();
      renderAll();
    }
  }

  function wire() {
    $("lang").addEventListener("click", () => setLang(lang === "ja" ? "en" : "ja"));
    $("file").addEventListener("change", async (e) => {
      await openFiles([...e.target.files]);
      e.target.value = "";
    });
    // Dropped files open anywhere on the page; without preventDefault the
    // browser would leave the page to show the file.
    addEventListener("dragover", (e) => {
      e.preventDefault();
      document.body.classList.add("dragging");
    });
    addEventListener("dragleave", (e) => { if (!e.relatedTarget) document.body.classList.remove("dragging"); });
    addEventListener("drop", (e) => {
      e.preventDefault();
      document.body.classList.remove("dragging");
      if (q && e.dataTransfer.files.length) openFiles([...e.dataTransfer.files]);
    });
    $("paste-use").addEventListener("click", () => {
      if ($("paste").value) openText($("paste").value);
    });
    inEnc.onChange(() => {
      const before = { encoding: doc.encoding, original: doc.original, text: doc.text, history: doc.history };
      try {
        doc.encoding = inEnc.value;
        decodeDoc(doc);
        status(t("reread", doc.encoding));
      } catch (e) {
        Object.assign(doc, before);
        status(e.message, true);
      }
      renderAll();
    });
    $("findings").querySelector("tbody").addEventListener("click", (e) => {
      const row = e.target.closest("tr");
      if (row) showFinding(Number(row.dataset.index));
    });
    $("filter").addEventListener("change", renderFilterDesc);
    $("apply").addEventListener("click", () => {
      const f = filterOf($("filter").value);
      try {
        const name = filterText(f)[0];
        status(setText(q.apply(f.index, doc.text)) ? t("applied", name) : t("unchanged", name));
      } catch (e) {
        status(t("failed", e.message), true);
      }
    });
    $("undo").addEventListener("click", () => {
      if (!doc.history.length) return;
      doc.text = doc.history.pop();
      renderText();
      status(t("undone"));
    });
    $("repairs").querySelector("tbody").addEventListener("click", (e) => {
      const button = e.target.closest("button");
      if (!button) return;
      const i = Number(button.closest("tr").dataset.index);
      const accept = button.classList.contains("accept");
      decide([i], accept ? "accepted" : "refused");
      status(t(accept ? "accepted" : "refused"));
      $("repairs").querySelector(`tr[data-index="${i}"] button.${accept ? "accept" : "refuse"}`)?.focus();
    });
    $("repair-all").addEventListener("click", () => {
      decide(doc.repair.changes.map((c, i) => i), "accepted");
      status(t("acceptedAll", doc.repair.changes.length));
    });
    $("table-apply").addEventListener("click", applyTable);
    $("table-export").addEventListener("click", () => download(q.writeTable(table), TABLE_FILE));
    $("table-import").addEventListener("change", async (e) => {
      const file = e.target.files[0];
      if (!file) return;
      try {
        setTable(q.readTable(new Uint8Array(await file.arrayBuffer())));
        drafts.clear();
        if (doc) renderLacking();
        status(t("imported", table.length, file.name));
      } catch (err) {
        status(t("readFailed", file.name, err.message), true);
      }
      e.target.value = "";
    });
    outEnc.onChange(renderSave);
    $("out-enc-other").addEventListener("input", renderSave);
    $("out-name").addEventListener("input", () => {
      doc.saveName = $("out-name").value;
      renderSave();
    });
    $("jis-forms").addEventListener("change", () => {
      doc.jisForms = $("jis-forms").checked;
      renderSave();
    });
    $("save").addEventListener("click", save);
  }

  function base64Bytes(s) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(s);
    const bin = atob(s);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  async function start() {
    setLang(lang);
    wire();
    status(t("loading"));
    try {
      const holder = $("wasm");
      const wasmBinary = base64Bytes(holder.textContent.trim());
      holder.remove();
      performance.mark("quornel-bytes");
      q = await load({ wasmBinary });
    } catch (e) {
      status(t("loadFailed", e.message), true);
      return;
    }
    window.quornel = q;
    window.quornelReadyMs = performance.now();
    status("");
    for (const id of ["file", "paste-use"]) $(id).disabled = false;
    setLang(lang);
  }

  start();
})();
