/** The maker's public pages, opened in the user's browser. */
export const TERMS_URL = "https://zintra.app/terms";
export const PRIVACY_URL = "https://zintra.app/privacy";
