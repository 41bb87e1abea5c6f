import { Fragment, createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { I18nextProvider } from "react-i18next";
import { currentLocale, followLocale, i18n, localeChannel, type LocaleCode } from "./i18n";

const LocaleContext = createContext<LocaleCode>("en");

/** Re-renders the whole tree in the new language when the locale changes anywhere. */
export function LocaleProvider({ children }: { children: ReactNode }) {
  const [locale, setLocale] = useState<LocaleCode>(currentLocale);
  useEffect(
    () =>
      localeChannel().subscribe(({ locale: next }) => {
        void followLocale(next).then(() => setLocale(currentLocale()));
      }),
    [],
  );
  return (
    <I18nextProvider i18n={i18n}>
      <LocaleContext.Provider value={locale}>
        <Fragment key={locale}>{children}</Fragment>
      </LocaleContext.Provider>
    </I18nextProvider>
  );
}

export function useLocale(): LocaleCode {
  return useContext(LocaleContext);
}
