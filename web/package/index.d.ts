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
  /** A name decode() takes, or null when no encoding reads the bytes. */
  encoding: string | null;
  /** The runner-up when the two are too close to call, else null. */
  alternative: string | null;
  /** How many bytes the two read differently. */
  undecidedBytes: number;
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
  /** The message `quornel check` prints. */
  message: string;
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

/** A strict encode or decode that fails: where, in units or bytes. */
export interface CodecTypeError extends TypeError {
  start: number;
  end: number;
}

export interface Quornel {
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
  /** Every place a rule finds a character that will break (default rules ["shift_jis"], code page 932). */
  check(text: string, options?: { rules?: string[]; codepage?: number }): Finding[];
  /** The Unicode name of the first character of `character`. */
  characterName(character: string): string;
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
}

/** Instantiates the WebAssembly once. `wasmBinary`: the bytes of quornel.wasm, where they cannot be fetched. */
export function load(options?: { wasmBinary?: Uint8Array | ArrayBuffer }): Promise<Quornel>;
