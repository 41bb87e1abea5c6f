import type { ResourceTree } from "../en";

export const finance: ResourceTree["finance"] = {};
