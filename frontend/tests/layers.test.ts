/// <reference types="node" />
// The front end's folders stand in layers, and a folder imports only from the
// layers below it (or from itself): the page contract and the buses pages share
// sit in frame/, below every page, so no page reaches up into the shell. Read from
// the source files themselves, so a new import that runs back up, or a circle
// of files, fails here.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "../src");

/** Bottom to top. A folder not named here is a feature, in the middle. */
const BELOW_FEATURES = [["bridge", "locales"], ["storage", "appearance", "amounts", "audio", "styles"], ["frame"], ["widgets", "layout"]];
const ABOVE_FEATURES = [
  ["shell", "settings", "search"],
  ["roots", "boot", "main.tsx", "index.css"],
];
const FEATURES = [
  "account",
  "assistant",
  "automations",
  "calendar",
  "checkins",
  "companies",
  "dictation",
  "files",
  "finance",
  "flashcards",
  "focus",
  "folders",
  "habits",
  "hub",
  "integrations",
  "notes",
  "notifications",
  "onboarding",
  "pages",
  "projects",
  "quick",
  "sharing",
  "tasks",
  "terminals",
  "today",
  "updates",
  "voice",
];
const LAYERS = [...BELOW_FEATURES, FEATURES, ...ABOVE_FEATURES];
const layerOf = (folder: string) => LAYERS.findIndex((layer) => layer.includes(folder));

const IMPORT = /(?:^|[\s;])(?:import|export)\s(?:[^;'"]*?\sfrom\s*)?["']([^"']+)["']|import\s*\(\s*["']([^"']+)["']\s*\)/g;

/** The relative module names a source text imports, in order. */
export function importsOf(text: string): string[] {
  return [...text.matchAll(IMPORT)].map((match) => match[1] ?? match[2]).filter((name) => name.startsWith("."));
}

const RESOLVED = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function resolveImport(from: string, name: string): string | null {
  const base = resolve(dirname(from), name.replace(/\?.*$/, ""));
  const found = RESOLVED.map((ending) => base + ending).find((path) => existsSync(path) && statSync(path).isFile());
  return found ?? null;
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

const topFolder = (path: string) => relative(SRC, path).split("/")[0];

/** Every file's imports, resolved to files. */
function importGraph(): Map<string, { name: string; target: string }[]> {
  return new Map(
    sourceFiles(SRC).map((file) => [
      file,
      importsOf(readFileSync(file, "utf8")).map((name) => ({ name, target: resolveImport(file, name) ?? `unresolved:${name}` })),
    ]),
  );
}

/** The groups of files that import one another round in a circle (Tarjan's strongly connected components). */
function circles(graph: Map<string, string[]>): string[][] {
  const index = new Map<string, number>();
  const lowest = new Map<string, number>();
  const stack: string[] = [];
  const found: string[][] = [];
  const visit = (file: string) => {
    index.set(file, index.size);
    lowest.set(file, index.get(file)!);
    stack.push(file);
    for (const next of graph.get(file) ?? []) {
      if (!index.has(next)) {
        visit(next);
        lowest.set(file, Math.min(lowest.get(file)!, lowest.get(next)!));
      } else if (stack.includes(next)) lowest.set(file, Math.min(lowest.get(file)!, index.get(next)!));
    }
    if (lowest.get(file) !== index.get(file)) return;
    const group: string[] = [];
    for (let member = stack.pop(); ; member = stack.pop()) {
      group.push(member!);
      if (member === file) break;
    }
    if (group.length > 1 || graph.get(file)?.includes(file)) found.push(group);
  };
  for (const file of graph.keys()) if (!index.has(file)) visit(file);
  return found;
}

describe("the front end's layers", () => {
  const graph = importGraph();

  it("reads every form of import: named, type, re-export, side effect, dynamic, over several lines", () => {
    const text = [
      'import { a } from "./a";',
      'import type { B } from "../b";',
      'export { c } from "./c";',
      'export * from "./d";',
      'import "./e.css";',
      'const f = () => import("./f");',
      'import {\n  g,\n  h,\n} from "./g";',
      'import React from "react";',
    ].join("\n");
    expect(importsOf(text)).toEqual(["./a", "../b", "./c", "./d", "./e.css", "./f", "./g"]);
  });

  it("places every folder of the source in a layer", () => {
    const folders = readdirSync(SRC).filter((name) => name !== "vite-env.d.ts");
    expect(folders.filter((folder) => layerOf(folder) < 0)).toEqual([]);
    expect([...graph.values()].flat().length).toBeGreaterThan(1000);
  });

  it("has every import resolve to a file of the source", () => {
    const unresolved = [...graph].flatMap(([file, imports]) =>
      imports.filter((entry) => entry.target.startsWith("unresolved:")).map((entry) => `${relative(SRC, file)} imports ${entry.name}`),
    );
    expect(unresolved).toEqual([]);
  });

  it("has no import that runs from a folder up to a higher layer", () => {
    const upward = [...graph].flatMap(([file, imports]) =>
      imports
        .filter(({ target }) => layerOf(topFolder(target)) > layerOf(topFolder(file)))
        .map(({ name }) => `${relative(SRC, file)} imports ${name}`),
    );
    expect(upward).toEqual([]);
  });

  it("has no circle of files importing one another", () => {
    const files = new Map(
      [...graph].map(([file, imports]) => [file, imports.map((entry) => entry.target).filter((target) => graph.has(target))]),
    );
    expect(circles(files).map((group) => group.map((file) => relative(SRC, file)).sort())).toEqual([]);
  });
});
