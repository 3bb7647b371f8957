// The interface controller: snapshot, actions and the React hook.
export * from './snapshot';
export * from './studioController';
export * from './useStudio';
