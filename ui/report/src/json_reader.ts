// Reading parsed JSON that the page did not make, member by member: each read
// checks the member's type and range and returns it typed, or throws a
// MalformedDocument naming where the fault is and what was found there.

/** A fault of the document: `at` is the member's place ("pairs[2].score"), `problem` what is wrong. */
export class MalformedDocument extends Error {
  readonly at: string;
  readonly problem: string;

  constructor(at: string, problem: string) {
    super(`${at}: ${problem}`);
    this.name = 'MalformedDocument';
    this.at = at;
    this.problem = problem;
  }
}

/** How a found value reads in an error: short, and never the whole of a long text. */
export function describe(value: unknown): string {
  if (value === undefined) return 'nothing';
  if (value === null) return 'null';
  if (typeof value === 'string')
    return value.length > 40 ? `${JSON.stringify(value.slice(0, 40))}\u2026` : JSON.stringify(value);
  if (Array.isArray(value)) return 'a list';
  if (typeof value === 'object') return 'an object';
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return typeof value;
}

/** Throws the fault of `value` at `at`, expected to be `expected`. */
export function fail(at: string, expected: string, value: unknown): never {
  throw new MalformedDocument(at, `expected ${expected}, found ${describe(value)}`);
}

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
// The members' names are few; each is tested once.
const isName = new Map<string, boolean>();

/** "summary.files"; a key that is not a name as `sources["0"]`. */
export function memberPath(at: string, name: string): string {
  let plain = isName.get(name);
  if (plain === undefined) {
    plain = NAME.test(name);
    isName.set(name, plain);
  }
  return !plain ? `${at}[${JSON.stringify(name)}]` : at === '' ? name : `${at}.${name}`;
}
export const itemPath = (at: string, index: number): string => `${at}[${index}]`;

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const COUNT = 'a whole number of 0 or more';
export const UNIT = 'a number from 0 to 1';
export const FINITE = 'a number';
export const TEXT = 'a text';

/** An integer in 0 … 2^53 − 1. */
export const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;

/** One value read as T, checked; `at` is its place. */
export type Read<T> = (value: unknown, at: string) => T;

export const readCount: Read<number> = (value, at) => (isCount(value) ? value : fail(at, COUNT, value));

/** A count from `least` up. */
export const readCountFrom =
  (least: number): Read<number> =>
  (value, at) =>
    isCount(value) && value >= least ? value : fail(at, `a whole number of ${least} or more`, value);

export const readUnit: Read<number> = (value, at) =>
  typeof value === 'number' && value >= 0 && value <= 1 ? value : fail(at, UNIT, value);

// JSON has no NaN or infinity, so any number is finite.
export const readFinite: Read<number> = (value, at) => (typeof value === 'number' ? value : fail(at, FINITE, value));

export const readText: Read<string> = (value, at) => (typeof value === 'string' ? value : fail(at, TEXT, value));

export const readBoolean: Read<boolean> = (value, at) =>
  typeof value === 'boolean' ? value : fail(at, 'true or false', value);

const DIGEST = /^[0-9a-f]{64}$/;
export const readDigest: Read<string> = (value, at) =>
  typeof value === 'string' && DIGEST.test(value)
    ? value
    : fail(at, 'a SHA-256 digest (64 lower-case hex digits)', value);

/** A text matching `pattern`, described as `expected` in an error. */
export const readMatching =
  (pattern: RegExp, expected: string): Read<string> =>
  (value, at) =>
    typeof value === 'string' && pattern.test(value) ? value : fail(at, expected, value);

/** Exactly `expected`, a text or a number. */
export const readExactly =
  <T extends string | number>(expected: T): Read<T> =>
  (value, at) =>
    value === expected ? expected : fail(at, JSON.stringify(expected), value);

/** One of the texts of `choices`. */
export const readOneOf =
  <T extends string>(choices: readonly T[]): Read<T> =>
  (value, at) =>
    choices.includes(value as T)
      ? (value as T)
      : fail(at, `one of ${choices.map((c) => JSON.stringify(c)).join(', ')}`, value);

export const readNullable =
  <T>(read: Read<T>): Read<T | null> =>
  (value, at) =>
    value === null ? null : read(value, at);

/** One item of a list read as T, checked; `index` is its place in the list. */
export type ReadItem<T> = (value: unknown, at: string, index: number) => T;

/** A list whose every item is read by `read`, at its index. */
export const readList =
  <T>(read: ReadItem<T>): Read<T[]> =>
  (value, at) => {
    if (!Array.isArray(value)) return fail(at, 'a list', value);
    const items: T[] = new Array<T>(value.length);
    // A loop rather than `map`, which would skip the holes of a sparse list.
    for (let i = 0; i < value.length; i++) items[i] = read(value[i], itemPath(at, i), i);
    return items;
  };

/** An object whose every member is read by `read`, at its name. */
export const readRecord =
  <T>(read: Read<T>): Read<Record<string, T>> =>
  (value, at) => {
    const members = Members.of(value, at);
    const result: Record<string, T> = {};
    for (const name of Object.keys(members.value)) result[name] = members.read(name, read);
    return result;
  };

/** An object read member by member. */
export class Members {
  readonly value: Readonly<Record<string, unknown>>;
  readonly at: string;

  private constructor(value: Record<string, unknown>, at: string) {
    this.value = value;
    this.at = at;
  }

  static of(value: unknown, at: string): Members {
    return isRecord(value) ? new Members(value, at) : fail(at, 'an object', value);
  }

  /** The member `name`, read by `read`; a missing member is read as undefined, so reads as missing. */
  read<T>(name: string, read: Read<T>): T {
    return read(this.value[name], memberPath(this.at, name));
  }

  /** The member `name` as an object to read on. */
  members(name: string): Members {
    return Members.of(this.value[name], memberPath(this.at, name));
  }

  /** A member the document may leave out: undefined then. */
  maybe<T>(name: string, read: Read<T>): T | undefined {
    return this.value[name] === undefined ? undefined : this.read(name, read);
  }

  /** A member the document may leave out, read as `absent` then. */
  optional<T>(name: string, read: Read<T>, absent: T): T {
    return this.value[name] === undefined ? absent : this.read(name, read);
  }

  /** Throws a fault of the member `name` when `holds` is false. */
  require(holds: boolean, name: string, problem: string): void {
    if (!holds) throw new MalformedDocument(memberPath(this.at, name), problem);
  }
}
