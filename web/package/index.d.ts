// The interface of the quornel package.

export type EncodeErrors = "strict" | "best-fit" | "lookalike" | "replace" | "ignore";
export type DecodeErrors = "strict" | "replace" | "ignore";

export interface Filter {
  index: number;
  shortName: string;
  name: string;
  description: string;
}

export interface Guess {
  /** The WHATWG label `new TextDecoder(label)` reads the bytes with as quornel does ("shift_jis",
   * "euc-jp", "iso-2022-jp", "utf-8", "utf-16le", "utf-16be"), or null when no encoding reads them. */
  encoding: string | null;
  /** The runner-up when the two are too close to call, else null. */
  alternative: string | null;
  /** How many bytes the two read differently. */
  undecidedBytes: number;
  /** The name `quornel guess` prints ("utf-8-sig", "utf-16", ...), which decode() takes. */
  commandLine: string | null;
}

export interface Finding {
  /** 1-based line. */
  line: number;
  /** 1-based column in code points. */
  column: number;
  /** The column after the finding. */
  endColumn: number;
  rule: string;
  text: string;
  /** What to write instead, or null when there is nothing to propose. */
  replacement: string | null;
  /** The message `quornel check` prints: both sides by glyph, code point and name, in the language asked for. */
  message: string;
  /**
   * Whether this finding speaks for its place: several rules may find the same
   * characters, and `quornel check` shows one line per place, the speaker's.
   */
  speaks: boolean;
  /** On the speaker: the other rules that found something at its place. */
  also: string[];
}

export interface Lacking {
  /** One UTF-16 unit code page 932 cannot show as itself. */
  unit: string;
  /** What the code page's round trip gives for it ("" when it gives "?"). */
  suggestion: string;
}

export interface TableRun {
  text: string;
  /** The table after the run: entries a lookup found moved to the front. */
  entries: string[];
  /** Units the table has no answer for, once each (they stay in the text). */
  unanswered: string[];
}

/** A stretch repair() changed: `text.slice(start, end)` (UTF-16 units of the text given) read `before` and now reads `after`. */
export interface RepairChange {
  start: number;
  end: number;
  before: string;
  after: string;
  /** The wrong reading that made the stretch: "UTF-8 read as CP932", "Shift_JIS read as Windows-1252", … */
  chain: string;
  /** 0-1: the chance that `after` is what was written. */
  confidence: number;
  /** The wrong reading lost no bytes and the confidence is at least 0.99 (`quornel repair --explain` prints "sure"). */
  sure: boolean;
}

export interface Repaired {
  /** The repaired text (the text given, when nothing changed). */
  text: string;
  changes: RepairChange[];
}

/** An entry repairZip() renamed. */
export interface ZipNameChange {
  /** The name's bytes as the archive stored them. */
  before: Uint8Array;
  /** The name it has now (stored as UTF-8, with the UTF-8 flag). */
  after: string;
  /** How the old name was read: "CP932", "EUC-JP", "UTF-8", "CP437", or "Unicode Path field". */
  how: string;
}

export interface RepairedZip {
  archive: Uint8Array;
  changes: ZipNameChange[];
}

/** A strict encode or decode that fails: where, in units or bytes. */
export interface CodecTypeError extends TypeError {
  start: number;
  end: number;
}

export interface Quornel {
  /** The engine's version, as `quornel --version` and Python's `quornel.__version__` give it ("5.0.0.2"; npm publishes it as 5.0.2). */
  readonly version: string;
  /** The plug-in's filters, in index order (filter 9 asks a person). */
  filters(): Filter[];
  /** What filter `filter` (0-8 or a short name such as "nfc") makes of `text`; RangeError for 9 or an unknown one. */
  apply(filter: number | string, text: string): string;
  /** `text` in `encoding` (any name `quornel run` takes, or a code page number), as Windows converts it. */
  encode(text: string, encoding: string | number, options?: { errors?: EncodeErrors }): Uint8Array;
  /** `bytes` read in `encoding`, as Windows reads them. */
  decode(bytes: Uint8Array | ArrayBuffer | ArrayBufferView, encoding: string | number,
         options?: { errors?: DecodeErrors }): string;
  /** How many characters `encoding` writes as a look-alike or its default character. */
  substitutes(text: string, encoding: string | number): number;
  /** The encoding of `bytes`, as `quornel guess` finds it. */
  guess(bytes: Uint8Array | ArrayBuffer | ArrayBufferView): Guess;
  /** The names of the rules check() takes. */
  checkRules(): string[];
  /** Every place a rule finds a character that will break (default rules ["shift_jis", "mojibake"], code page 932). */
  check(text: string, options?: { rules?: string[]; codepage?: number; language?: string }): Finding[];
  /** What a rule finds, in a few words, in English ("en", the default) or Japanese ("ja"). */
  ruleDescription(rule: string, options?: { language?: string }): string;
  /** The characters of `text` by glyph, code point and name ("〜 U+301C WAVE DASH"; in Japanese "〜 U+301C 波ダッシュ"). */
  characterLabel(text: string, options?: { language?: string }): string;
  /** The name of the first character of `character`: Unicode's, or with language "ja" the one Japanese users know where it has one. */
  characterName(character: string, options?: { language?: string }): string;
  /** Columns in an East Asian fixed-pitch layout. */
  width(text: string): number;
  /** The longest start of `text` within `columns` columns. */
  truncate(text: string, columns: number): string;
  /** Each UTF-16 unit code page 932 cannot show as itself, once, in order. */
  lacking(text: string): Lacking[];
  /** Filter 9 with a table of answers: each entry is its key unit followed by the replacement. */
  applyTable(text: string, entries: string[]): TableRun;
  /** The entries of a Quornel_SJIS.tbl file. */
  readTable(bytes: Uint8Array | ArrayBuffer | ArrayBufferView): string[];
  /** A Quornel_SJIS.tbl file, as the plug-in writes it. */
  writeTable(entries: string[]): Uint8Array;
  /** Whether `text` holds a character some wrong reading makes and clean Japanese seldom has (nothing to repair without one). */
  mayBeGarbled(text: string): boolean;
  /** The engine's threshold, which repair() takes when given no `minConfidence`. */
  readonly defaultMinConfidence: number;
  /**
   * `text` with each stretch read in the wrong encoding (mojibake) read back as written, as `quornel repair` does.
   * A repair less sure than `minConfidence` (0-1; by default `defaultMinConfidence`) is not made; RangeError outside 0-1.
   */
  repair(text: string, options?: { minConfidence?: number }): Repaired;
  /** Whether `bytes` begin like a ZIP archive. */
  looksLikeZip(bytes: Uint8Array | ArrayBuffer | ArrayBufferView): boolean;
  /**
   * The archive with each entry name stored without the UTF-8 flag read as CP932, EUC-JP, UTF-8 or CP437 and
   * rewritten as UTF-8; the data is copied byte for byte. Throws an Error saying what is wrong for an archive
   * that cannot be read or rewritten.
   */
  repairZip(bytes: Uint8Array | ArrayBuffer | ArrayBufferView): RepairedZip;
}

/** Instantiates the WebAssembly once. `wasmBinary`: the bytes of quornel.wasm, where they cannot be fetched. */
export function load(options?: { wasmBinary?: Uint8Array | ArrayBuffer }): Promise<Quornel>;
