// Must stay the first import: it asks for the engine status before the rest is evaluated.
import { firstPaintFaces, pageController } from './pageStart';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import './styles/index.css';

const root = document.getElementById('root');
if (root === null) throw new Error('The page has no #root element.');
// The first paint waits for its faces, so that no text is drawn in a fallback face and then
// jumps when the real one arrives.
void firstPaintFaces.then(() => {
  createRoot(root).render(
    <StrictMode>
      <App controller={pageController} />
    </StrictMode>,
  );
});
