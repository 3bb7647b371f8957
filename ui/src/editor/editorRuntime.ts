// The code editor library with everything the panes use of it. `sourceEditor` imports this
// module deferred: its body (the bulk of the interface script) is evaluated on the first use,
// after the page's first frame, not while the page starts.
import 'monaco-editor/languages/definitions/python/register';
import 'monaco-editor/features/codicon/register';
// Ctrl+M (Ctrl+Shift+M on macOS): Tab moves the focus instead of indenting, in every editor.
import 'monaco-editor/features/toggleTabFocusMode/register';
import EditorWorker from 'monaco-editor/editor/editor.worker?worker';

export * as monaco from 'monaco-editor/editor/editor.api';

// Every kind of background work runs in the one local editor worker; nothing is fetched.
self.MonacoEnvironment = { getWorker: () => new EditorWorker() };

// The start-up benchmark and the end-to-end tests read this mark: the editor library has
// been evaluated (which must come after the page's first frame).
performance.mark('editor-library-evaluated');
