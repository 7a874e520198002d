// The benchmark's peer: the leanest React Flow board of the same cards and connections, with
// simple nodes (a title, a subtitle and an image) kept in React Flow's own node state, drawn
// either whole or with only what is visible. It offers the benchmark program the same calls as
// the page's own hook, under window.__lirnPeer.

import { memo, useState } from 'react';
import { createRoot } from 'react-dom/client';
import {
  Edge,
  Handle,
  Node,
  NodeProps,
  Position,
  ReactFlow,
  ReactFlowInstance,
  ReactFlowProvider,
  useEdgesState,
  useNodesState,
  useReactFlow,
} from '@xyflow/react';
import '@xyflow/react/dist/style.css';
import { syntheticDocument } from '../../src/ui/perf';
import { MUSIC_SIZE } from '../../src/core/types';
import { Box, cardPoint, frameRecorder, panePoint, rendered } from '../../src/ui/perfProbe';

type PeerNode = Node<{ title: string; subtitle: string }, 'peer'>;

interface Board {
  key: number;
  nodes: PeerNode[];
  edges: Edge[];
  visibleOnly: boolean;
}

// One picture for every node, as a board of one artist's records would have.
const IMAGE = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" fill="#5b7fa6"/><circle cx="32" cy="32" r="18" fill="#e8edf3"/><circle cx="32" cy="32" r="5" fill="#5b7fa6"/></svg>',
)}`;

const PeerCard = memo(function PeerCard({ data }: NodeProps<PeerNode>) {
  return (
    <div className="peer-node">
      <Handle type="target" position={Position.Left} />
      <img src={IMAGE} alt="" draggable={false} />
      <div>
        <div className="peer-title">{data.title}</div>
        <div className="peer-subtitle">{data.subtitle}</div>
      </div>
      <Handle type="source" position={Position.Right} />
    </div>
  );
});
const nodeTypes = { peer: PeerCard };
const proOptions = { hideAttribution: true };

/** The same cards and connections as the page's synthetic board, without its sections. */
function boardOf(cards: number, edges: number): Pick<Board, 'nodes' | 'edges'> {
  const doc = JSON.parse(syntheticDocument(cards, edges)) as {
    nodes: { id: string; type: string; position: { x: number; y: number }; data: never }[];
    edges: { id: string; source: string; target: string }[];
  };
  return {
    nodes: doc.nodes
      .filter((n) => n.type === 'music')
      .map((n) => {
        const d = n.data as { title: string; subtitle: string };
        return {
          id: n.id,
          type: 'peer',
          position: n.position,
          data: { title: d.title, subtitle: d.subtitle },
        };
      }),
    edges: doc.edges.map((e) => ({ id: e.id, source: e.source, target: e.target })),
  };
}

let flow: ReactFlowInstance | null = null;
let show: (board: Board) => void = () => {};

function Flow({ board }: { board: Board }) {
  const [nodes, , onNodesChange] = useNodesState(board.nodes);
  const [edges, , onEdgesChange] = useEdgesState(board.edges);
  flow = useReactFlow();
  return (
    <ReactFlow
      nodes={nodes}
      edges={edges}
      nodeTypes={nodeTypes}
      onNodesChange={onNodesChange}
      onEdgesChange={onEdgesChange}
      onlyRenderVisibleElements={board.visibleOnly}
      minZoom={0.08}
      maxZoom={2.5}
      proOptions={proOptions}
    />
  );
}

function App() {
  const [board, setBoard] = useState<Board>({ key: 0, nodes: [], edges: [], visibleOnly: false });
  show = setBoard;
  return (
    <ReactFlowProvider key={board.key}>
      <Flow board={board} />
    </ReactFlowProvider>
  );
}

const recorder = frameRecorder();
let loads = 0;
(window as { __lirnPeer?: unknown }).__lirnPeer = {
  /** Shows a new board of this many cards and connections, drawn whole or visible-only. */
  load(cards = 1000, edges = 1200, visibleOnly = false): boolean {
    show({ key: ++loads, visibleOnly, ...boardOf(cards, edges) });
    return true;
  },
  drawn(): boolean {
    const r = rendered();
    return r.renderedNodes > 0 && r.renderedEdges > 0;
  },
  recordFrames: recorder.start,
  frameTimes: recorder.stop,
  cardPoint: () => cardPoint('.react-flow__node-peer', '.peer-title'),
  panePoint(x?: number, y?: number): [number, number] | null {
    const boxes = (flow?.getNodes() ?? []).map((n): Box => [
      n.position.x,
      n.position.y,
      MUSIC_SIZE.width,
      MUSIC_SIZE.height,
    ]);
    const v = flow?.getViewport() ?? { x: 0, y: 0, zoom: 1 };
    return panePoint(x, y, { boxes, view: [v.x, v.y, v.zoom] });
  },
  nodePosition(id: string): [number, number] | null {
    const n = flow?.getNode(id);
    return n ? [n.position.x, n.position.y] : null;
  },
  viewport(): [number, number, number] {
    const v = flow?.getViewport() ?? { x: 0, y: 0, zoom: 1 };
    return [v.x, v.y, v.zoom];
  },
  boardBox(): [number, number, number, number] {
    const nodes = flow?.getNodes() ?? [];
    if (!nodes.length) return [0, 0, 0, 0];
    const xs = nodes.map((n) => n.position.x);
    const ys = nodes.map((n) => n.position.y);
    const x = Math.min(...xs);
    const y = Math.min(...ys);
    return [x, y, Math.max(...xs) + MUSIC_SIZE.width - x, Math.max(...ys) + MUSIC_SIZE.height - y];
  },
  setViewport: (x: number, y: number, zoom: number): boolean => (
    void flow?.setViewport({ x, y, zoom }),
    true
  ),
};

createRoot(document.getElementById('root')!).render(<App />);
