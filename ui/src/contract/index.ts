// The native response contract: client, checks, errors and formatters.
export * from './types';
export * from './errors';
export * from './source';
export * from './checks';
export * from './decimal';
export {
  classLabel,
  formatBytes,
  formatDuration,
  formatFixed,
  formatPercent,
  formatRawJson,
  formatSignedMargin,
  humanizeToken,
} from './format';
export * from './timing';
export * from './bridge';
export * from './client';
export * from './modelWindow';
