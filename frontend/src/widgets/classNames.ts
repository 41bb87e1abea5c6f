export type ClassValue = string | number | false | null | undefined | ClassValue[];

/** Joins class names with single spaces, skipping empty and false values. */
export function classNames(...values: ClassValue[]): string {
  const parts: string[] = [];
  const add = (value: ClassValue) => {
    if (Array.isArray(value)) value.forEach(add);
    else if (typeof value === "number") parts.push(String(value));
    else if (value) parts.push(value);
  };
  values.forEach(add);
  return parts.join(" ");
}
