// The page's own panels and overlays, kept outside the view so the bridge
// functions can open and fill them.

import { CanvasMenuRequest } from './messages';
import { ResultSummary } from './results';
import { Store } from './store';
import { JsonObject } from './types';

export type Theme = 'light' | 'dark';

export interface SearchPanel {
  mode: 'board' | 'catalog' | 'suggest';
  query: string;
  scope: string;
  results: JsonObject[];
  localFirst: boolean;
  catalogFailed: boolean;
  loading: boolean;
  forShapeId?: string;
  forTitle?: string;
  /** Where a chosen result goes, in board coordinates. */
  at?: { x: number; y: number };
}

export interface TracksPanel {
  shapeId: string;
  title: string;
  tracks: JsonObject[];
  loading: boolean;
}

export interface ListeningData {
  heard: string[];
  last: string;
  remaining: JsonObject[];
  views: JsonObject[];
  later: JsonObject[];
}

export interface MapPanel {
  presets: JsonObject[];
  kind: string;
  requestId: string;
  loading: boolean;
  error: string;
  points: { id: string; xyz: number[]; vector?: Float32Array }[];
  /** The lens chosen, by preset id; empty for the plain sonic map. */
  lens: string;
  directions: number[][] | null;
}

export interface PromptPanel {
  kind: 'curate' | 'scene' | 'rename' | 'label' | 'exportName';
  text: string;
  targetId?: string;
}

export interface UiState {
  theme: Theme;
  /** The app asks for less motion: what can be left out is. */
  reduceMotion: boolean;
  search: SearchPanel | null;
  tracks: TracksPanel | null;
  research: ResultSummary | null;
  listeningOpen: boolean;
  listening: ListeningData;
  evidenceEdgeId: string | null;
  map: MapPanel | null;
  toast: { text: string; key: number } | null;
  prompt: PromptPanel | null;
  editingId: string | null;
  /** A context menu the page draws itself, when no host draws it. */
  menu: CanvasMenuRequest | null;
}

export function initialUi(): UiState {
  return {
    theme: 'light',
    reduceMotion: false,
    search: null,
    tracks: null,
    research: null,
    listeningOpen: false,
    listening: { heard: [], last: '', remaining: [], views: [], later: [] },
    evidenceEdgeId: null,
    map: null,
    toast: null,
    prompt: null,
    editingId: null,
    menu: null,
  };
}

export class UiStore extends Store<UiState> {
  private toastKey = 0;
  constructor() {
    super(initialUi());
  }
  toast(text: string): void {
    this.set({ toast: { text, key: ++this.toastKey } });
  }
}
