import createQuornelCore from "./quornel-core.mjs";
// quornel: Japanese text that survives the trip between Windows, the web and
// JIS, in JavaScript. The engine is WebAssembly (quornel.wasm): the
// look-alike filters, NFC and NFD, Windows-exact code pages, the encoding
// guess and the checks of the `quornel` command line, with the same names,
// rules, findings and errors; and the repair of text read in the wrong
// encoding (mojibake) and of ZIP archives' entry names.

const VERSION = "@QUORNEL_VERSION@";

// The WHATWG label TextDecoder reads what the guess names with as quornel
// does: it drops a UTF-8 mark itself, and its utf-16 is little-endian
// whatever the mark says, so a big-endian text needs its own label.
function whatwgLabel(name, bytes) {
  if (name === null) return null;
  if (name === "utf-8-sig" || name === "ascii") return "utf-8";
  if (name === "utf-16") return bytes[0] === 0xfe ? "utf-16be" : "utf-16le";
  return name;
}

const ENCODE_ERRORS = ["strict", "best-fit", "lookalike", "replace", "ignore"];
const DECODE_ERRORS = ["strict", "replace", "ignore"];

// node's Buffer, where there is one (not in a browser).
const nodeBuffer = typeof globalThis.Buffer === "function" && typeof globalThis.Buffer.from === "function"
  ? globalThis.Buffer : null;

// Strings longer than this go to UTF-16 through TextDecoder in pieces.
const PIECE = 1 << 20;

// NFC and NFD take a longer text a piece of this many units at a time, cut
// where the form may cut it: the module's memory stays small, and the
// engine's loops are compiled fully after the first few calls (a
// WebAssembly call runs to its end in the code it started with).
const NORMALIZE_PIECE = 1 << 18;
const NFC = 6;
const NFD = 7;

function typeName(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value;
}

function needString(value, argument, fn) {
  if (typeof value !== "string") {
    throw new TypeError(`${fn}() argument '${argument}' must be a string, not ${typeName(value)}`);
  }
}

function needLanguage(value, fn) {
  if (typeof value !== "string") {
    throw new TypeError(`${fn}() option 'language' must be a string ("en", "ja"), not ${typeName(value)}`);
  }
}

function needBytes(value, argument, fn) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  throw new TypeError(`${fn}() argument '${argument}' must be a Uint8Array, ArrayBuffer or typed array, not ` +
                      typeName(value));
}

function encodingName(encoding, fn) {
  if (typeof encoding === "number" && Number.isInteger(encoding)) return String(encoding);
  if (typeof encoding !== "string") {
    throw new TypeError(`${fn}() argument 'encoding' must be a string or a code page number, not ` +
                        typeName(encoding));
  }
  return encoding;
}

function errorsOption(options, allowed, fn) {
  if (options === undefined || options === null) return "strict";
  if (typeof options !== "object") throw new TypeError(`${fn}() options must be an object`);
  const errors = options.errors === undefined ? "strict" : options.errors;
  if (typeof errors !== "string") throw new TypeError(`${fn}() option 'errors' must be a string`);
  if (!allowed.includes(errors)) {
    throw new RangeError(`unknown errors '${errors}' (${allowed.slice(0, -1).join(", ")} or ${allowed.at(-1)})`);
  }
  return errors;
}

function minConfidenceOption(options, fallback) {
  if (options === undefined || options === null) return fallback;
  if (typeof options !== "object") throw new TypeError("repair() options must be an object");
  const value = options.minConfidence;
  if (value === undefined) return fallback;
  if (typeof value !== "number") {
    throw new TypeError(`repair() option 'minConfidence' must be a number, not ${typeName(value)}`);
  }
  if (!(value >= 0 && value <= 1)) throw new RangeError(`repair() option 'minConfidence' must be from 0 to 1, not ${value}`);
  return value;
}

function isUtf8Sig(name) {
  return name.toLowerCase().replace(/_/g, "-") === "utf-8-sig";
}

class Quornel {
  #m;
  #utf16 = new TextDecoder("utf-16le");
  #utf8 = new TextDecoder("utf-8");
  #filterIndexes = new Map();
  #filterNames = [];

  constructor(module) {
    this.#m = module;
  }

  // The filters' short names, asked once the plug-in is there.
  _start() {
    this.#filterNames = this.filters().map((filter) => filter.shortName);
    this.#filterNames.forEach((name, i) => {
      this.#filterIndexes.set(name, i);
      this.#filterIndexes.set(String(i), i);
      this.#filterIndexes.set(i, i);
    });
  }

  get version() { return VERSION; }

  // ---- Memory -------------------------------------------------------------

  // Runs `body(pointer)` with `size` bytes of the module's memory.
  #withMemory(size, body) {
    const m = this.#m;
    const pointer = m._malloc(Math.max(size, 1));
    if (pointer === 0) throw new RangeError("quornel: out of memory");
    try {
      return body(pointer);
    } finally {
      m._free(pointer);
    }
  }

  // Writes `text` to the module's memory at `pointer` as UTF-16.
  #write(pointer, text) {
    if (nodeBuffer !== null) {
      // node writes a string's units straight into memory, lone
      // surrogates as they are, several times faster than a loop.
      nodeBuffer.from(this.#m.HEAPU8.buffer, pointer, text.length * 2).write(text, 0, "utf16le");
    } else {
      const heap = this.#m.HEAPU16;
      const base = pointer >> 1;
      for (let i = 0; i < text.length; ++i) heap[base + i] = text.charCodeAt(i);
    }
  }

  // Runs `body(pointer, units)` with `text` in the module's memory as UTF-16.
  #withText(text, body) {
    return this.#withMemory(text.length * 2, (pointer) => {
      this.#write(pointer, text);
      return body(pointer, text.length);
    });
  }

  // NFC or NFD of a long text, a piece at a time; undefined where a piece
  // has no place to cut (a long run of marks), for the caller to take the
  // text whole.
  #normalizeInPieces(index, text) {
    const m = this.#m;
    return this.#withMemory(NORMALIZE_PIECE * 2, (pointer) => {
      let parts = null;  // the result so far, once something has changed
      for (let start = 0; start < text.length;) {
        const end = Math.min(text.length, start + NORMALIZE_PIECE);
        const last = end === text.length;
        this.#write(pointer, text.substring(start, end));
        const result = this.#check(m._qn_apply_piece(index, pointer, end - start, last ? 1 : 0));
        if (result === 0) return undefined;
        const done = result >> 1;
        if ((result & 1) !== 0) {
          if (parts === null) parts = [text.substring(0, start)];
          parts.push(this.#text());
          m._qn_release();
        } else if (parts !== null) {
          parts.push(text.substring(start, start + done));
        }
        start += done;
      }
      return parts === null ? text : parts.join("");
    });
  }

  #withBytes(bytes, body) {
    return this.#withMemory(bytes.length, (pointer) => {
      this.#m.HEAPU8.set(bytes, pointer);
      return body(pointer, bytes.length);
    });
  }

  #withCString(s, body) {
    const m = this.#m;
    const size = m.lengthBytesUTF8(s) + 1;
    return this.#withMemory(size, (pointer) => {
      m.stringToUTF8(s, pointer, size);
      return body(pointer);
    });
  }

  #units(pointer, begin, end) {
    const heap = this.#m.HEAPU16;
    const base = pointer >> 1;
    let out = "";
    for (let at = begin; at < end; at += 8192) {
      out += String.fromCharCode.apply(null, heap.subarray(base + at, base + Math.min(end, at + 8192)));
    }
    return out;
  }

  // The engine's text result.
  #text() {
    const m = this.#m;
    const pointer = m._qn_text();
    const size = m._qn_text_size();
    if (m._qn_text_unpaired()) return this.#units(pointer, 0, size);
    // TextDecoder reads UTF-16 at memory speed, but turns an unpaired
    // surrogate into U+FFFD: used only where there is none.
    let out = "";
    for (let at = 0; at < size;) {
      let stop = Math.min(size, at + PIECE);
      const last = m.HEAPU16[(pointer >> 1) + stop - 1];
      if (stop < size && last >= 0xd800 && last <= 0xdbff) ++stop;  // a pair stays whole
      out += this.#utf16.decode(m.HEAPU8.subarray(pointer + at * 2, pointer + stop * 2));
      at = stop;
    }
    return out;
  }

  #bytes() {
    const m = this.#m;
    const pointer = m._qn_bytes();
    return m.HEAPU8.slice(pointer, pointer + m._qn_bytes_size());
  }

  #json() {
    return JSON.parse(this.#m.UTF8ToString(this.#m._qn_json()));
  }

  // Throws what the engine's last failure was.
  #throw() {
    const m = this.#m;
    const kind = m._qn_error_kind();
    const message = m.UTF8ToString(m._qn_error_message());
    let error;
    if (kind === 1) error = new RangeError(message);
    else if (kind === 2) error = new TypeError(message);
    else error = new Error(message);
    if (kind === 2) {
      error.start = m._qn_error_start() >>> 0;
      error.end = m._qn_error_end() >>> 0;
    }
    throw error;
  }

  #check(result) {
    if (result < 0) this.#throw();
    return result;
  }

  // ---- The interface --------------------------------------------------------

  /** The plug-in's filters, in index order. */
  filters() {
    this.#check(this.#m._qn_filters());
    return this.#json();
  }

  /** What filter `filter` (0-8 or a short name) makes of `text`. */
  apply(filter, text) {
    if (typeof filter !== "string" && !(typeof filter === "number" && Number.isInteger(filter))) {
      throw new TypeError(`apply() argument 'filter' must be a string or an integer, not ${typeName(filter)}`);
    }
    needString(text, "text", "apply");
    const index = this.#filterIndexes.get(filter);
    if (index === undefined) {
      const known = this.#filterNames.slice(0, 9).map((name, i) => `${i} ${name}`).join(", ");
      throw new RangeError(`unknown filter ${JSON.stringify(filter)} (known: ${known})`);
    }
    if (index === 9) {
      throw new RangeError("filter 9 (sjis-replace) asks a person what to write for each character; it cannot " +
                           "run here (use applyTable, or encode with errors 'lookalike')");
    }
    if ((index === NFC || index === NFD) && text.length > NORMALIZE_PIECE) {
      const result = this.#normalizeInPieces(index, text);
      if (result !== undefined) return result;
    }
    const changed = this.#withText(text, (pointer, size) => this.#check(this.#m._qn_apply(index, pointer, size)));
    if (changed === 1) return text;
    const result = this.#text();
    this.#m._qn_release();
    return result;
  }

  /** `text` in `encoding`, as Windows converts it. */
  encode(text, encoding, options) {
    needString(text, "text", "encode");
    let name = encodingName(encoding, "encode");
    const errors = errorsOption(options, ENCODE_ERRORS, "encode");
    const mark = isUtf8Sig(name);
    if (mark) name = "utf-8";
    this.#withText(text, (pointer, size) =>
      this.#withCString(name, (n) =>
        this.#withCString(errors, (e) => this.#check(this.#m._qn_encode(pointer, size, n, e)))));
    const bytes = this.#bytes();
    this.#m._qn_release();
    if (!mark) return bytes;
    const out = new Uint8Array(bytes.length + 3);
    out.set([0xef, 0xbb, 0xbf]);
    out.set(bytes, 3);
    return out;
  }

  /** How many characters of `text` `encoding` cannot write as themselves. */
  substitutes(text, encoding) {
    needString(text, "text", "substitutes");
    let name = encodingName(encoding, "substitutes");
    if (isUtf8Sig(name)) name = "utf-8";
    return this.#withText(text, (pointer, size) =>
      this.#withCString(name, (n) => this.#check(this.#m._qn_substitutes(pointer, size, n))));
  }

  /** `bytes` read in `encoding`, as Windows reads them. */
  decode(bytes, encoding, options) {
    let data = needBytes(bytes, "bytes", "decode");
    let name = encodingName(encoding, "decode");
    const errors = errorsOption(options, DECODE_ERRORS, "decode");
    let skipped = 0;
    if (isUtf8Sig(name)) {
      if (data.length >= 3 && data[0] === 0xef && data[1] === 0xbb && data[2] === 0xbf) {
        data = data.subarray(3);
        skipped = 3;
      }
      name = "utf-8";
    }
    try {
      this.#withBytes(data, (pointer, size) =>
        this.#withCString(name, (n) =>
          this.#withCString(errors, (e) => this.#check(this.#m._qn_decode(pointer, size, n, e)))));
    } catch (error) {
      if (skipped && error instanceof TypeError) {
        error.start += skipped;
        error.end += skipped;
        error.message = error.message.replace(/at byte offset (\d+)$/, (_, n) => `at byte offset ${Number(n) + skipped}`);
      }
      throw error;
    }
    const text = this.#text();
    this.#m._qn_release();
    return text;
  }

  /** The encoding of `bytes`, as `quornel guess` finds it: as the WHATWG
   * label TextDecoder reads it with, and as the command line names it. */
  guess(bytes) {
    const data = needBytes(bytes, "bytes", "guess");
    this.#withBytes(data, (pointer, size) => this.#check(this.#m._qn_guess(pointer, size)));
    const found = this.#json();
    return {
      encoding: whatwgLabel(found.encoding, data),
      alternative: whatwgLabel(found.alternative, data),
      undecidedBytes: found.undecidedBytes,
      commandLine: found.encoding,
    };
  }

  /** The names of the rules check() takes. */
  checkRules() {
    this.#check(this.#m._qn_check_rules());
    return this.#json();
  }

  /** Every place in `text` where a rule finds a character that will break. */
  check(text, options) {
    needString(text, "text", "check");
    const { rules, codepage = 932, language = "en" } = options ?? {};
    needLanguage(language, "check");
    let names = "";
    if (rules !== undefined && rules !== null) {
      if (typeof rules === "string" || !Array.isArray(rules)) {
        throw new TypeError("check() option 'rules' must be an array of rule names");
      }
      if (rules.length === 0) throw new RangeError("check() option 'rules' names no rule");
      for (const rule of rules) {
        if (typeof rule !== "string") throw new TypeError(`check() option 'rules' must hold strings, not ${typeName(rule)}`);
        if (rule.includes(",")) throw new RangeError(`unknown rule '${rule}'`);
      }
      names = rules.join(",");
    }
    if (typeof codepage !== "number" || !Number.isInteger(codepage)) {
      throw new TypeError(`check() option 'codepage' must be an integer, not ${typeName(codepage)}`);
    }
    if (!(codepage > 0 && codepage < 65536)) throw new RangeError(`check() option 'codepage' out of range: ${codepage}`);
    this.#withText(text, (pointer, size) =>
      this.#withCString(names, (r) =>
        this.#withCString(language, (l) => this.#check(this.#m._qn_check(pointer, size, r, codepage, l)))));
    const findings = this.#json();
    this.#m._qn_release();
    return findings;
  }

  /** What a rule finds, in a few words, in `options.language` ("en" or "ja"). */
  ruleDescription(rule, options) {
    needString(rule, "rule", "ruleDescription");
    const { language = "en" } = options ?? {};
    needLanguage(language, "ruleDescription");
    this.#withCString(rule, (r) => this.#withCString(language, (l) => this.#m._qn_rule_description(r, l)));
    return this.#m.UTF8ToString(this.#m._qn_json());
  }

  /**
   * `text`'s characters by glyph, code point and name, as findings show them
   * ("〜 U+301C WAVE DASH"; "〜 U+301C 波ダッシュ" in Japanese).
   */
  characterLabel(text, options) {
    needString(text, "text", "characterLabel");
    const { language = "en" } = options ?? {};
    needLanguage(language, "characterLabel");
    this.#withText(text, (pointer, size) =>
      this.#withCString(language, (l) => this.#m._qn_characters_label(pointer, size, l)));
    return this.#m.UTF8ToString(this.#m._qn_json());
  }

  /**
   * The name of the first character of `character`: its Unicode name, or with
   * `options.language` "ja" the name Japanese users know it by where it has
   * one ("波ダッシュ", "半角カタカナ").
   */
  characterName(character, options) {
    needString(character, "character", "characterName");
    if (character.length === 0) throw new RangeError("characterName() argument 'character' is empty");
    const { language = "en" } = options ?? {};
    needLanguage(language, "characterName");
    this.#withCString(language, (l) => this.#m._qn_character_name(character.codePointAt(0), l));
    return this.#m.UTF8ToString(this.#m._qn_json());
  }

  /** The columns `text` takes in an East Asian fixed-pitch layout. */
  width(text) {
    needString(text, "text", "width");
    return this.#withText(text, (pointer, size) => this.#m._qn_width(pointer, size));
  }

  /** The longest start of `text` that takes at most `columns` columns. */
  truncate(text, columns) {
    needString(text, "text", "truncate");
    if (typeof columns !== "number" || !Number.isInteger(columns)) {
      throw new TypeError(`truncate() argument 'columns' must be an integer, not ${typeName(columns)}`);
    }
    if (columns < 0) throw new RangeError("truncate() argument 'columns' must not be negative");
    const units = this.#withText(text, (pointer, size) => this.#m._qn_truncate(pointer, size, columns)) >>> 0;
    return units === text.length ? text : text.slice(0, units);
  }

  // ---- Filter 9, as a table -------------------------------------------------

  /** Each UTF-16 unit code page 932 cannot show as itself, once. */
  lacking(text) {
    needString(text, "text", "lacking");
    const count = this.#withText(text, (pointer, size) => this.#m._qn_lacking(pointer, size));
    const records = this.#units(this.#m._qn_text(), 0, this.#m._qn_text_size());
    const out = [];
    for (let at = 0, k = 0; k < count; ++k) {
      const unit = records[at];
      const length = records.charCodeAt(at + 1);
      out.push({ unit, suggestion: records.slice(at + 2, at + 2 + length) });
      at += 2 + length;
    }
    return out;
  }

  #joinEntries(entries, fn) {
    if (!Array.isArray(entries)) throw new TypeError(`${fn}() argument 'entries' must be an array of strings`);
    for (const entry of entries) {
      if (typeof entry !== "string") throw new TypeError(`${fn}() entries must be strings, not ${typeName(entry)}`);
      if (/[\r\n]/.test(entry)) throw new RangeError(`${fn}(): a table entry cannot hold a line break`);
    }
    return entries.join("\n");
  }

  #entries(joined, count) {
    return count === 0 ? [] : joined.split("\n");
  }

  /** Filter 9 with a table of answers (key unit + replacement, front first). */
  applyTable(text, entries) {
    needString(text, "text", "applyTable");
    const joined = this.#joinEntries(entries, "applyTable");
    const length = this.#withText(text, (pointer, size) =>
      this.#withText(joined, (e, eSize) => this.#m._qn_apply_table(pointer, size, e, eSize, entries.length)));
    const all = this.#units(this.#m._qn_text(), 0, this.#m._qn_text_size());
    const count = Number(this.#m.UTF8ToString(this.#m._qn_json()));
    const zero = all.indexOf("\0", length);
    const result = {
      text: all.slice(0, length),
      entries: this.#entries(all.slice(length, zero), count),
      unanswered: all.slice(zero + 1).split(""),  // units, a surrogate half alone
    };
    this.#m._qn_release();
    return result;
  }

  /** The entries of a Quornel_SJIS.tbl file. */
  readTable(bytes) {
    const data = needBytes(bytes, "bytes", "readTable");
    const count = this.#withBytes(data, (pointer, size) => this.#m._qn_read_table(pointer, size));
    return this.#entries(this.#units(this.#m._qn_text(), 0, this.#m._qn_text_size()), count);
  }

  /** A Quornel_SJIS.tbl file holding `entries`, as the plug-in writes it. */
  writeTable(entries) {
    const joined = this.#joinEntries(entries, "writeTable");
    this.#withText(joined, (pointer, size) => this.#check(this.#m._qn_write_table(pointer, size, entries.length)));
    return this.#bytes();
  }
  // ---- Repair -----------------------------------------------------------------

  /** The engine's threshold, which repair() takes when given none. */
  get defaultMinConfidence() { return this.#m._qn_repair_min_confidence(); }

  /** Whether `text` holds a character some wrong reading makes and clean Japanese seldom has. */
  mayBeGarbled(text) {
    needString(text, "text", "mayBeGarbled");
    return this.#withText(text, (pointer, size) => this.#m._qn_may_be_garbled(pointer, size)) === 1;
  }

  /** `text` with each stretch read in the wrong encoding read back as written, and the changes. */
  repair(text, options) {
    needString(text, "text", "repair");
    const minConfidence = minConfidenceOption(options, this.defaultMinConfidence);
    const count = this.#withText(text, (pointer, size) => this.#check(this.#m._qn_repair(pointer, size, minConfidence)));
    if (count === 0) {
      this.#m._qn_release();
      return { text, changes: [] };
    }
    const found = this.#json();
    const repaired = this.#text();
    this.#m._qn_release();
    // Each change's `after` lies in the repaired text where its start lies
    // once the changes before it have shifted it.
    let shift = 0;
    const changes = found.map((c) => {
      const at = c.start + shift;
      shift += c.afterSize - (c.end - c.start);
      return { start: c.start, end: c.end, before: text.slice(c.start, c.end), after: repaired.slice(at, at + c.afterSize),
               chain: c.chain, confidence: c.confidence, sure: c.sure };
    });
    return { text: repaired, changes };
  }

  /** Whether `bytes` begin like a ZIP archive. */
  looksLikeZip(bytes) {
    const data = needBytes(bytes, "bytes", "looksLikeZip");
    return this.#withBytes(data, (pointer, size) => this.#m._qn_looks_like_zip(pointer, size)) === 1;
  }

  /** A ZIP archive with its entries' names repaired, and the entries renamed. */
  repairZip(bytes) {
    const data = needBytes(bytes, "bytes", "repairZip");
    this.#withBytes(data, (pointer, size) => this.#check(this.#m._qn_repair_zip(pointer, size)));
    const archive = this.#bytes();
    const changes = this.#json().map((c) => ({ before: Uint8Array.from(c.before), after: c.after, how: c.how }));
    this.#m._qn_release();
    return { archive, changes };
  }
}

let loading = null;

/**
 * Instantiates the WebAssembly once and gives the interface. `options` go
 * to the module: `wasmBinary` (the bytes of quornel.wasm) where it cannot
 * be fetched beside this file.
 */
export function load(options = {}) {
  if (loading !== null) return loading;
  loading = (async () => {
    const settings = { ...options };
    // The module looks for quornel-core.wasm; the package names it quornel.wasm.
    settings.locateFile ??= (path) => new URL(path.endsWith(".wasm") ? "quornel.wasm" : path, import.meta.url).href;
    if (settings.wasmBinary === undefined && typeof process === "object" && process.versions?.node &&
        typeof window === "undefined") {
      // node: read the module beside this file (fetch cannot read a path).
      const { readFile } = await import("node:fs/promises");
      settings.wasmBinary = await readFile(new URL("./quornel.wasm", import.meta.url));
    }
    const module = await createQuornelCore(settings);
    const q = new Quornel(module);
    if (module._qn_load() < 0) {
      loading = null;
      throw new Error(module.UTF8ToString(module._qn_error_message()));
    }
    q._start();
    return q;
  })();
  return loading;
}
