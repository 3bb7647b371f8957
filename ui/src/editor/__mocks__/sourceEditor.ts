// The stand-in for the code editor in unit tests: a plain text area per pane. It keeps the
// real module's contract (user changes reported, replacements silent, Ctrl+Enter runs) and
// lets a test hold the editors in their loading state.
import type { PaneLetter } from '../editorConfig';
import type { SourceEditor, SourceEditorSetup } from '../sourceEditor';

export interface FakeSourceEditor extends SourceEditor {
  readonly textarea: HTMLTextAreaElement;
  /** The texts pushed in by `replaceText`, in order. */
  readonly replacements: string[];
  /** Goes back to the text before the last replacement, as a user's undo would. */
  undo(): void;
}

export const fakeEditors = new Map<PaneLetter, FakeSourceEditor>();

let runtime: Promise<void> = Promise.resolve();

/** Keeps every editor loading until the returned function is called. */
export function holdEditorRuntime(): () => void {
  let release = () => {};
  runtime = new Promise((resolve) => {
    release = () => {
      runtime = Promise.resolve();
      resolve();
    };
  });
  return release;
}

export function loadEditorRuntime(): Promise<void> {
  return runtime;
}

export function createSourceEditor(setup: SourceEditorSetup): SourceEditor {
  const textarea = document.createElement('textarea');
  textarea.setAttribute('aria-label', `Python source ${setup.pane}`);
  textarea.value = setup.text;
  textarea.addEventListener('input', () => setup.onUserChange(textarea.value));
  textarea.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      setup.onRun();
    }
  });
  setup.container.append(textarea);

  const undoStack: string[] = [];
  const editor: FakeSourceEditor = {
    textarea,
    replacements: [],
    getText: () => textarea.value,
    replaceText(text) {
      if (textarea.value === text) return;
      undoStack.push(textarea.value);
      editor.replacements.push(text);
      textarea.value = text;
    },
    undo() {
      const previous = undoStack.pop();
      if (previous === undefined) return;
      textarea.value = previous;
      setup.onUserChange(previous);
    },
    dispose() {
      textarea.remove();
      if (fakeEditors.get(setup.pane) === editor) fakeEditors.delete(setup.pane);
    },
  };
  fakeEditors.set(setup.pane, editor);
  return editor;
}
