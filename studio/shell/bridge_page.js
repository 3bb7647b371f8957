// Tessil Studio command bridge, page side. Injected by the shell into the
// app page (top frame, tessil://app only) before any page script runs.
//
//   window.__TESSIL__.invoke(name, args) -> Promise
//
// `name` is a command name ("engine_info", ...), `args` its argument object
// ({} when the command takes none). The promise resolves with the command's
// parsed JSON result, or rejects with a plain error object:
//   - a StudioError from the command:
//       { code: "STUDIO_...", message: "...", upstream_code?: "..." }
//   - the bridge's own refusal, never a STUDIO_ code:
//       { code: "BRIDGE_UNKNOWN_COMMAND", message: "The command does not exist." }
//       { code: "BRIDGE_BAD_ARGUMENTS",   message: "The command arguments are invalid." }
//       { code: "BRIDGE_BAD_MESSAGE",     message: "The bridge message is malformed." }
//
// The native handler lives in an isolated script world; this script talks
// to its relay there through DOM events whose details are JSON strings.
(() => {
  'use strict';
  const REQUEST_EVENT = 'tessil-bridge-request';
  const REPLY_EVENT = 'tessil-bridge-reply';
  const BAD_ARGUMENTS = Object.freeze({ code: 'BRIDGE_BAD_ARGUMENTS', message: 'The command arguments are invalid.' });
  const BAD_MESSAGE = Object.freeze({ code: 'BRIDGE_BAD_MESSAGE', message: 'The bridge message is malformed.' });

  const pending = new Map();
  let nextId = 1;

  function settle(call, envelope) {
    if (envelope !== null && typeof envelope === 'object' && envelope.ok === true && 'result' in envelope) {
      call.resolve(envelope.result);
    } else if (envelope !== null && typeof envelope === 'object' && envelope.ok === false && envelope.error) {
      call.reject(envelope.error);
    } else {
      call.reject({ ...BAD_MESSAGE });
    }
  }

  document.addEventListener(REPLY_EVENT, (event) => {
    if (typeof event.detail !== 'string') return;
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(reply && reply.id);
    if (!call) return;
    pending.delete(reply.id);
    settle(call, reply.envelope);
  });

  function invoke(name, args = {}) {
    return new Promise((resolve, reject) => {
      let detail;
      try {
        if (typeof name !== 'string' || args === null || typeof args !== 'object' || Array.isArray(args)) {
          throw new TypeError('bad call');
        }
        detail = JSON.stringify({ id: nextId, name, args });
      } catch {
        reject({ ...BAD_ARGUMENTS });
        return;
      }
      pending.set(nextId, { resolve, reject });
      nextId += 1;
      document.dispatchEvent(new CustomEvent(REQUEST_EVENT, { detail }));
    });
  }

  Object.defineProperty(window, '__TESSIL__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
