// The dashboard's export: this period's raw punches saved as CSV.
import { useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { saveTextFileAs } from "../../bridge/commands";
import { exportCheckins } from "../../companies/commands";
import { exportWindowFor, type DashboardPeriod } from "../../companies/format";
import type { Company } from "../../companies/records";
import { useDismiss } from "../../widgets/dismiss";
import { Icon } from "../../widgets/icons";
import { exportFileName } from "../shifts";

function SoonEntry({ format, title }: { format: string; title: string }) {
  return (
    <div className="export-menu__entry is-soon" aria-disabled="true">
      <span className="export-menu__format">{format}</span>
      <span className="export-menu__title">{title}</span>
      <span className="export-menu__detail">{t("checkins:export.soon")}</span>
    </div>
  );
}

export function ExportMenu({ company, period, teamId }: { company: Company; period: DashboardPeriod; teamId: string | null }) {
  const [open, setOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useDismiss([ref], open, () => setOpen(false));

  const exportCsv = async () => {
    setExporting(true);
    try {
      const csv = await exportCheckins(company.id, { ...exportWindowFor(period), teamId: teamId ?? undefined });
      await saveTextFileAs(exportFileName(company.name, period), csv);
      setOpen(false);
    } catch (failure) {
      console.warn("[zintra] check-ins export failed:", failure);
    }
    setExporting(false);
  };

  return (
    <div className="export-menu" ref={ref}>
      <button
        type="button"
        className="button button--ghost"
        aria-expanded={open}
        aria-haspopup="menu"
        disabled={exporting}
        onClick={() => setOpen((value) => !value)}
      >
        <Icon name="download" size={15} />
        {t("checkins:export.button")}
      </button>
      {open && (
        <div className="export-menu__popover popover" role="menu" aria-label={t("checkins:export.title")} data-arrows="vertical">
          <div className="eyebrow export-menu__heading">{t("checkins:export.title")}</div>
          <button type="button" role="menuitem" className="export-menu__entry" disabled={exporting} onClick={() => void exportCsv()}>
            <span className="export-menu__format">CSV</span>
            <span className="export-menu__title">{t("checkins:export.csvTitle")}</span>
            <span className="export-menu__detail">{t("checkins:export.csvDetail")}</span>
          </button>
          <SoonEntry format="XLSX" title={t("checkins:export.xlsxTitle")} />
          <SoonEntry format="PDF" title={t("checkins:export.pdfTitle")} />
        </div>
      )}
    </div>
  );
}
