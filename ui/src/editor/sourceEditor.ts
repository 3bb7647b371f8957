// The one module that loads the code editor. Everything else talks to an editor through
// `SourceEditor`, so the views never see the library and the unit tests can replace this file.
import * as monaco from 'monaco-editor/editor/editor.api';
import 'monaco-editor/languages/definitions/python/register';
import 'monaco-editor/features/codicon/register';
import EditorWorker from 'monaco-editor/editor/editor.worker?worker';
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

// Every kind of background work runs in the one local editor worker; nothing is fetched.
self.MonacoEnvironment = { getWorker: () => new EditorWorker() };

export interface SourceEditorSetup {
  readonly container: HTMLElement;
  readonly pane: PaneLetter;
  readonly text: string;
  /** Called with the whole text after every change the user makes (typing, paste, undo). */
  readonly onUserChange: (text: string) => void;
  /** Called by the pane's Ctrl/Command+Enter action. */
  readonly onRun: () => void;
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

/**
 * Prepares the editor once per page: the theme, and the monospace face, so that the editor
 * measures its glyphs in the face it will draw with. Resolves even when the face fails to load.
 */
export function loadEditorRuntime(): Promise<void> {
  runtimeReady ??= (async () => {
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

/** Creates a pane's editor in `container`. Call after `loadEditorRuntime` has resolved. */
export function createSourceEditor(setup: SourceEditorSetup): SourceEditor {
  const uri = monaco.Uri.parse(modelPath(setup.pane));
  // A model left behind by an earlier mount of the same pane would clash with the new one.
  monaco.editor.getModel(uri)?.dispose();
  const model = monaco.editor.createModel(setup.text, LANGUAGE_ID, uri);
  const editor = monaco.editor.create(setup.container, { ...editorOptions(setup.pane), model });

  let replacing = false;
  const contentListener = model.onDidChangeContent(() => {
    if (!replacing) setup.onUserChange(model.getValue());
  });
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
      contentListener.dispose();
      editor.dispose();
      model.dispose();
    },
  };
}
