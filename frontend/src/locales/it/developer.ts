import type { ResourceTree } from "../en";

export const developer: ResourceTree["developer"] = {
  mcp: {
    title: "Server MCP",
    serveLocally: "Offri attività e note in locale",
    serveLocallyHint: "Permette a un agente di programmazione (Claude Code, Cursor, Codex) di leggerle e scriverle.",
    enableAria: "Attiva il server MCP locale",
    started: "Server MCP avviato.",
    stopped: "Server MCP fermato.",
    address: "Indirizzo",
    notRunning: "non in esecuzione",
    connectAClient: "Collega un client",
    claudeCode: "Claude Code: esegui questo una volta, in qualsiasi progetto:",
    otherClients: "Cursor, Windsurf, Claude Desktop: aggiungi questo alle impostazioni MCP:",
    copy: "Copia",
    commandCopied: "Comando copiato.",
    commandNotCopied: "Impossibile copiare il comando.",
    configCopied: "Configurazione copiata.",
    configNotCopied: "Impossibile copiare la configurazione.",
    accessToken: "Token di accesso",
    tokenWarning:
      "Qualsiasi programma su questo computer può raggiungere la porta: è il token a limitare l'accesso al solo programma che configuri, quindi trattalo come una password. Rigenerarlo scollega ogni client configurato con quello vecchio.",
    reveal: "Mostra",
    hide: "Nascondi",
    tokenCopied: "Token copiato.",
    tokenNotCopied: "Impossibile copiare il token.",
    regenerate: "Rigenera il token",
    newToken: "Nuovo token generato. Aggiorna i tuoi client.",
    whatAnAgentCanReach: "Cosa può raggiungere un agente",
    wholeOfIt: "Questo è tutto: non i tuoi file, le cartelle, i terminali o l'account Zintra.",
    tasks: "Attività",
    tasksTools: "elencare, leggere, creare, aggiornare, eliminare, elencare le categorie",
    notes: "Note",
    notesTools: "elencare, leggere, creare, aggiornare, cestinare o eliminare, elencare i quaderni",
    advanced: "Avanzate",
    port: "Porta",
    pickAPort: "Scegli una porta tra 1024 e 65535.",
    nowServing: "Ora in ascolto sulla porta {{port}}.",
  },
  agent: {
    title: "Terminale dell'agente",
    letZintraRun: "Lascia che Zintra esegua comandi su questo computer",
    letZintraRunHint: "Solo nelle cartelle concesse in Accesso ai file.",
    toggleAria: "Permetti a Zintra di eseguire comandi su questo computer",
    nowMayRun: "Ora Zintra può eseguire comandi: attivalo in ogni chat con il pulsante del terminale.",
    noLongerRun: "Zintra non può più eseguire comandi su questo computer.",
    programs: "Programmi per cui non vuoi più conferme",
    programsHint:
      "I comandi che li usano partono senza approvazione, a meno che il comando scriva anche un file, acceda alla rete, distrugga dati, tocchi il sistema o avvii un interprete.",
    forget: "Chiedi di nuovo prima di eseguire {{program}}",
    willAskAgain: "Zintra chiederà prima di eseguire di nuovo {{program}}.",
    confinement: {
      label: "Confinamento",
      landlock:
        "I comandi vengono eseguiti confinati dal kernel (Landlock) nella cartella concessa, senza rete a meno che tu non la approvi.",
      namespaces:
        "I comandi vengono eseguiti confinati nella cartella concessa in uno spazio dei nomi privato (bubblewrap), senza rete a meno che tu non la approvi.",
      none: "I comandi vengono eseguiti senza confinamento: questo sistema non offre né Landlock né bubblewrap, quindi ogni comando che non si limita a leggere attende la tua approvazione.",
    },
    howThisStaysSafe: "Come resta sicuro",
    safety: {
      standing: {
        lead: "Questo interruttore è il permesso generale.",
        text: "Attivarlo non apre un terminale nelle tue chat: ogni conversazione si attiva a parte con il pulsante del terminale nella casella del messaggio, e parte spenta.",
      },
      oneConversation: {
        lead: "Una conversazione alla volta.",
        text: "Non passa mai a un'altra conversazione e non sopravvive alla chiusura di Zintra.",
      },
      readingRuns: {
        lead: "La lettura parte da sola; le modifiche aspettano te.",
        text: "I comandi che si limitano a guardare (elencare una cartella, stampare un file, un git status, una ricerca) partono e restituiscono il risultato. Tutto ciò che scrive, installa, esegue uno script, accede alla rete o elimina si ferma e ti mostra il comando esatto da approvare prima.",
      },
      alwaysAllow: {
        lead: "«Consenti sempre» vale per programma, non per comando.",
        text: "Approvando un comando puoi smettere di ricevere domande sul programma che esegue: utile per uno strumento che usi di continuo. Toglie solo «Zintra non lo riconosce»: un programma consentito chiede comunque quando il comando scrive un file, accede alla rete, distrugge dati, tocca il sistema o esegue uno script. Puoi revocarlo qui sopra.",
      },
      realCommand: {
        lead: "Approvi il comando reale.",
        text: "I comandi non possono usare variabili né $(…), quindi ciò che leggi nell'approvazione è esattamente ciò che viene eseguito: dietro non si espande nulla.",
      },
      grantedFolders: {
        lead: "Solo le cartelle concesse.",
        text: "I comandi partono in una cartella concessa in Accesso ai file, e non c'è modo di entrare in ciò che non hai concesso.",
      },
      noSandbox:
        "I comandi locali girano come te, senza sandbox: per questo tutto ciò che cambia la macchina chiede sempre. Limitati a cartelle in cui lavoreresti tranquillamente anche tu.",
    },
  },
  model: {
    title: "Modello della chat",
    whichModel: "Quale modello ti risponde",
    whichModelHint:
      "Vale per questo computer e solo per la chat principale: riassunti, instradamento e lavori in background mantengono i loro modelli. Sceglierne uno disattiva l'instradamento per messaggio, ed è questo che rende confrontabili due settimane di utilizzo.",
    automatic: "automatico",
    loading: "Caricamento dei modelli…",
    catalogueUnreadable:
      "Al momento il catalogo dei modelli non si può leggere, quindi non c'è nulla da scegliere. La chat continua a funzionare con {{model}}.",
    catalogueUnreadableNoDefault: "Al momento il catalogo dei modelli non si può leggere, quindi non c'è nulla da scegliere.",
    automaticChoice: "Automatico",
    picksPerMessage: "sceglie un modello per ogni messaggio",
    always: "sempre {{model}}",
    showAll: "Mostra tutti i {{count}} modelli…",
    showFewer: "Mostra meno",
    searchModels: "Cerca tra {{count}} modelli…",
    nothingMatches: "Nessun risultato per «{{query}}».",
    priceNotListed: "prezzo non indicato",
    newMessagesRunOn: "I nuovi messaggi usano {{id}}. Il suo utilizzo compare nel registro alla voce chat_primary.",
    backToAutomatic: "Tornato alla scelta automatica.",
  },
};
