import { describe, expect, it } from 'vitest';
import logoFile from '../../../public/tessil_logo_pink.svg?raw';
import { LOGO_MARK_DATA_URL, LOGO_MARK_SVG } from './logoMark';

describe('logo mark', () => {
  it('is the same drawing as the application logo file', () => {
    expect(LOGO_MARK_SVG).toBe(logoFile);
    expect(decodeURIComponent(LOGO_MARK_DATA_URL.slice('data:image/svg+xml,'.length))).toBe(LOGO_MARK_SVG);
  });
});
