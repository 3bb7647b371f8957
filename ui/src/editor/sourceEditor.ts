// The one module that uses the code editor library. Everything else talks to an editor through
// `SourceEditor`, so the views never see the library and the unit tests can replace this file.
import type * as Monaco from 'monaco-editor/editor/editor.api';
// Deferred: the editor library is evaluated on first use, after the page's first frame.
import defer * as runtime from './editorRuntime';
import {
  LANGUAGE_ID,
  RUN_ACTION_LABEL,
  TESSIL_LIGHT,
  THEME_NAME,
  editorOptions,
  modelPath,
  runActionId,
  type PaneLetter,
} from './editorConfig';
import { tabbableBeside } from './focusOrder';

export interface SourceEditorSetup {
  readonly container: HTMLElement;
  readonly pane: PaneLetter;
  readonly text: string;
  /** Called with the whole text after every change the user makes (typing, paste, undo). */
  readonly onUserChange: (text: string) => void;
  /** Called by the pane's Ctrl/Command+Enter action. */
  readonly onRun: () => void;
  /** The element whose text tells how the keyboard leaves the editor; it describes the editor. */
  readonly keyHelpId: string;
}

export interface SourceEditor {
  /** The editor's whole text. */
  getText(): string;
  /**
   * Replaces the whole text as one undoable step; `onUserChange` is not called for it, so a
   * replacement made by the controller is never echoed back as an edit. Undoing it later is
   * a user change like any other.
   */
  replaceText(text: string): void;
  /** Releases the editor and its model. */
  dispose(): void;
}

let runtimeReady: Promise<void> | undefined;

/** Resolves just after the next frame has been drawn. */
function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

/**
 * Prepares the editor once per page: the theme, and the monospace face, so that the editor
 * measures its glyphs in the face it will draw with. Resolves even when the face fails to load,
 * and never before the page's first frame is drawn: building the editors takes the page's
 * thread for a while, and the window shows the engine's state first.
 */
export function loadEditorRuntime(): Promise<void> {
  runtimeReady ??= (async () => {
    await afterNextFrame();
    // The first use of the editor library: its module body is evaluated here.
    const { monaco } = runtime;
    monaco.editor.defineTheme(THEME_NAME, {
      base: TESSIL_LIGHT.base,
      inherit: TESSIL_LIGHT.inherit,
      rules: TESSIL_LIGHT.rules.map((rule) => ({ ...rule })),
      colors: { ...TESSIL_LIGHT.colors },
    });
    try {
      await Promise.all([
        document.fonts.load('400 14px "IBM Plex Mono"'),
        document.fonts.load('500 14px "IBM Plex Mono"'),
      ]);
    } catch {
      // The fallback monospace face is good enough to edit with.
    }
  })();
  return runtimeReady;
}

/**
 * Tab indents inside the editor; Escape followed by Tab or Shift+Tab leaves it for the control
 * after or before it, as keyboard users expect of a code editor. Any other key in between
 * cancels the way out.
 */
function leaveOnEscapeThenTab(editor: Monaco.editor.IStandaloneCodeEditor, region: HTMLElement): Monaco.IDisposable {
  const { monaco } = runtime;
  const modifiers = [monaco.KeyCode.Shift, monaco.KeyCode.Ctrl, monaco.KeyCode.Alt, monaco.KeyCode.Meta];
  let escaped = false;
  return editor.onKeyDown((event) => {
    // Shift on its way to Shift+Tab is no other key.
    if (modifiers.includes(event.keyCode)) return;
    const leaving =
      escaped && event.keyCode === monaco.KeyCode.Tab && !event.ctrlKey && !event.altKey && !event.metaKey;
    escaped = event.keyCode === monaco.KeyCode.Escape;
    if (!leaving) return;
    const target = tabbableBeside(region, event.shiftKey);
    if (target === null) return;
    // Keeps the key from the editor's own Tab command, which would indent.
    event.preventDefault();
    event.stopPropagation();
    target.focus();
  });
}

/** Points the editor's text input at the help on leaving it; the editor sets only its name. */
function describeEditor(container: HTMLElement, helpId: string): void {
  container.querySelector('textarea, [role="textbox"]')?.setAttribute('aria-describedby', helpId);
}

/** Creates a pane's editor in `container`. Call after `loadEditorRuntime` has resolved. */
export function createSourceEditor(setup: SourceEditorSetup): SourceEditor {
  const { monaco } = runtime;
  const uri = monaco.Uri.parse(modelPath(setup.pane));
  // A model left behind by an earlier mount of the same pane would clash with the new one.
  monaco.editor.getModel(uri)?.dispose();
  const model = monaco.editor.createModel(setup.text, LANGUAGE_ID, uri);
  const editor = monaco.editor.create(setup.container, { ...editorOptions(setup.pane), model });

  let replacing = false;
  const contentListener = model.onDidChangeContent(() => {
    if (!replacing) setup.onUserChange(model.getValue());
  });
  const keyListener = leaveOnEscapeThenTab(editor, setup.container);
  describeEditor(setup.container, setup.keyHelpId);
  editor.addAction({
    id: runActionId(setup.pane),
    label: RUN_ACTION_LABEL,
    keybindings: [monaco.KeyMod.CtrlCmd | monaco.KeyCode.Enter],
    run: () => setup.onRun(),
  });

  return {
    getText: () => model.getValue(),
    replaceText(text) {
      if (model.getValue() === text) return;
      replacing = true;
      try {
        model.pushStackElement();
        model.pushEditOperations(
          editor.getSelections(),
          [{ range: model.getFullModelRange(), text, forceMoveMarkers: true }],
          () => null,
        );
        model.pushStackElement();
      } finally {
        replacing = false;
      }
    },
    dispose() {
      keyListener.dispose();
      contentListener.dispose();
      editor.dispose();
      model.dispose();
    },
  };
}
