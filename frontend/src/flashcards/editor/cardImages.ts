// Images of card sides live in this device's image store, shared with the
// notes; a side refers to them as zintra-img://{key}.
export { LOCAL_IMAGE_PREFIX } from "../../notes/attachments/attachmentSources";
export { readLocalImage as readCardImage, storeLocalImage as storeCardImage } from "../../notes/attachments/imageStore";
import { LOCAL_IMAGE_PREFIX } from "../../notes/attachments/attachmentSources";

export function isSafeImageSource(src: string): boolean {
  return src.startsWith(LOCAL_IMAGE_PREFIX) || /^https?:\/\//i.test(src);
}
