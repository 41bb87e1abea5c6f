import type { ResourceTree } from "../en";

export const tour: ResourceTree["tour"] = {
  label: "Primeros pasos con Zintra",
  stepOf: "Paso {{i}} de {{n}}",
  skip: "Omitir",
  back: "Atrás",
  next: "Siguiente",
  applyAndFinish: "Aplicar y terminar",
  settingUp: "Configurando…",
  openZintra: "Abrir Zintra",
  welcome: {
    eyebrow: "Primeros pasos",
    title: "Te damos la bienvenida a Zintra.",
    titleNamed: "Bienvenido, {{name}}.",
    lead: "Zintra reúne en un solo lugar la parte práctica de la vida laboral: lo que tienes que hacer, lo que anotaste, cuándo pasan las cosas, y un compañero que puede moverlas por ti.",
    text: "Las siguientes pantallas recorren las partes que usarás a diario. Lleva cerca de un minuto y puedes salir en cualquier momento: Ajustes ▸ Primeros pasos lo vuelve a abrir.",
  },
  work: {
    eyebrow: "Primera de dos preguntas",
    title: "¿A qué dedicas la mayor parte de tu tiempo?",
    lead: "Solo para que Zintra pueda ofrecerte los extras adecuados al final. No se activa nada sin tu permiso, y puedes cambiar de opinión después.",
    aria: "A qué dedicas tu tiempo",
    study: { title: "Estudiar o aprender", detail: "Cursos, exámenes o aprender algo por tu cuenta" },
    business: { title: "Llevar algo adelante", detail: "Un negocio, un equipo, clientes o la gestión que hay detrás" },
    software: { title: "Desarrollar software", detail: "Código, terminales y las herramientas de alrededor" },
    mixed: { title: "Un poco de todo", detail: "La vida cotidiana y lo que traiga la semana" },
  },
  watch: {
    eyebrow: "Segunda de dos",
    title: "¿Quieres que Zintra vigile algo?",
    lead: "Elige tantas como quieras. Las tareas, las notas y el calendario siempre están: estos son los extras.",
    money: { title: "Dinero", detail: "Lo que entra, lo que sale, lo que queda" },
    focus: { title: "Mantener la concentración", detail: "Tiempo protegido y menos desvíos en él" },
    habits: { title: "Hábitos diarios", detail: "Las pequeñas cosas que quieres seguir haciendo" },
    study: { title: "Cosas que memorizar", detail: "Tarjetas que vuelven cuando toca" },
  },
  stop: {
    today: {
      title: "Hoy",
      lead: "La portada. Se abre con cómo es de verdad tu día en lugar de una pantalla vacía.",
      point1: "Lo que vence, lo que está programado y un breve resumen de la forma del día.",
      point2: "Las tarjetas son tuyas para ordenarlas: quédate con las que miras y quita las que no.",
      point3: "Si solo abres una cosa cada mañana, abre esta.",
    },
    tasks: {
      title: "Tareas",
      lead: "Todo lo que piensas hacer, en una lista en la que puedes confiar que seguirá ahí mañana.",
      point1: "Apúntala en cuanto se te ocurra. Un título por sí solo ya es una tarea perfectamente válida.",
      point2: "Dale un día cuando lo sepas, y aparecerá sola en Hoy y en el Calendario.",
      point3: "Una tarea puede contener otras debajo: aquí una lista de comprobación o de proyecto no es más que eso.",
    },
    notes: {
      title: "Notas",
      lead: "Todo lo que merezca la pena guardar: una reunión, una receta, una idea a medias que no quieres perder.",
      point1: "Escribe como lo harías en papel. Títulos, listas, tablas e imágenes funcionan.",
      point2: "Las notas viven en cuadernos que creas tú; lo que no archives queda en Sin archivar.",
      point3: "Pide a Zintra que añada algo a una nota y lo escribe en la nota, en lugar de contártelo.",
    },
    calendar: {
      title: "Calendario",
      lead: "Cuándo pasan las cosas. Cualquier tarea con fecha ya está aquí: no la introduces dos veces.",
      point1: "Día, semana y mes. La semana es para planificar; el día, para trabajar de verdad.",
      point2: "Di cuánto va a durar algo y ocupará ese espacio, así un día lleno se ve lleno.",
      point3: "Mueve un bloque y la tarea se mueve con él. Nunca hay más de una copia de nada.",
    },
    companion: {
      title: "Chat",
      lead: "Zintra en persona. Pregúntale con palabras normales: puede leer tu espacio de trabajo y cambiarlo por ti.",
      point1: "«¿Qué hay esta semana?», «Mueve el dentista al viernes», «Empieza una nota para el viaje».",
      point2: "Hace el trabajo en lugar de describirlo: aparecen tareas, se escriben notas, se mueven fechas.",
      point3: "Te muestra lo que hizo, para que nunca tengas que adivinar qué cambió.",
    },
    folders: {
      title: "Proyectos",
      lead: "Para cuando una cosa tiene un poco de todo: un viaje, un cliente, una mudanza, un curso.",
      point1: "Un proyecto reúne las tareas, notas, fechas, archivos, enlaces y gastos que van juntos.",
      point2: "No se copia nada. Es la misma tarea que verías en Tareas, vista desde otro lado.",
      point3: "Útil en cuanto te pillas buscando una cosa en cuatro páginas distintas.",
    },
    layout: {
      eyebrow: "Pestañas, divisiones y grupos",
      title: "Más de una cosa a la vez",
      lead: "Las páginas se abren como pestañas arriba, como en un navegador. A partir de ahí, la ventana la organizas tú.",
      point1:
        "Arrastra una pestaña, o una fila de la barra lateral, al borde de la página y tendrás dos una al lado de la otra. Ctrl + \\ lo hace sin arrastrar, Ctrl + ⇧ + \\ divide hacia abajo.",
      point2:
        "Suelta una pestaña sobre otra y viajarán juntas como grupo, para que puedas cambiar entre disposiciones completas desde la barra de título.",
      point3: "Nada se reinicia cuando cambias. Vuelve y la página está donde la dejaste, a medias de lo que estuvieras haciendo.",
    },
    hub: {
      eyebrow: "El hub",
      title: "El hub",
      lead: "Todo lo demás que Zintra sabe hacer, apartado hasta que lo quieras.",
      point1: "Dinero, hábitos, sesiones de concentración, tarjetas, ejecuciones programadas: cada una es una pequeña app.",
      point2: "Fija las que uses y quedarán arriba; el resto sigue a un clic.",
      point3: "Estás a punto de recibir algunas propuestas. Aquí no se activa nada si no lo pides.",
    },
  },
  suggestions: {
    eyebrow: "Antes de irte",
    title: "Algunas cosas que podrían venirte bien",
    lead: "Según lo que dijiste. Desmarca lo que prefieras no tener: nada es difícil de deshacer, y después todo está en Ajustes.",
  },
  suggestion: {
    "pin-finance": {
      title: "Añadir Finanzas a tu hub",
      detail: "Una imagen al día del mes: lo que vence, lo que queda, lo que se desvía.",
    },
    "pin-focus": {
      title: "Añadir Concentración a tu hub",
      detail: "Reserva tiempo para trabajar y deja que Zintra mantenga a raya las distracciones mientras tanto.",
    },
    "pin-habits": {
      title: "Añadir Hábitos a tu hub",
      detail: "Marca las pequeñas cosas diarias. Saltarte una está permitido: perdona y sigue.",
    },
    "pin-flashcards": {
      title: "Añadir Tarjetas a tu hub",
      detail: "Mazos que vuelven a mostrar una tarjeta justo antes de que la olvides.",
    },
    "pin-checkins": { title: "Añadir Fichajes a tu hub", detail: "Quién trabaja cuándo y las horas que hay detrás." },
    "pin-automations": {
      title: "Añadir Automatizaciones a tu hub",
      detail: "Pide a Zintra que haga algo según un horario: un resumen del lunes, un orden semanal.",
    },
    "pin-terminals": {
      title: "Añadir Terminales a tu hub",
      detail: "Hasta dieciséis shells una al lado de otra, dentro de la app. Zintra no puede leerlas ni escribir en ellas.",
    },
    "enable-mcp": {
      title: "Dejar que un agente de programación llegue a tus tareas y notas",
      detail:
        "Activa el servidor MCP local de Zintra, para que Claude Code y similares puedan leerlas y escribirlas. Inactivo hasta que conectes uno; Ajustes ▸ Servidor MCP tiene los detalles.",
    },
    "launch-at-login": {
      title: "Abrir Zintra al encender el ordenador",
      detail: "Se abre sin estorbar, en la bandeja, lista para los atajos de abajo.",
    },
  },
  done: {
    eyebrow: "Eso es todo",
    title: "Todo listo.",
    lead: "Merece la pena recordar tres teclas. Todo lo demás lo encontrarás mirando.",
    search: { keys: "Ctrl + K", text: "Busca de todo: una tarea, una nota, una página por su nombre." },
    chat: { keys: "Ctrl + L", text: "Abre un chat con Zintra estés donde estés." },
    quick: { keys: "Ctrl + Alt + O", text: "El aviso rápido: pregunta algo sin salir de la app en la que estás." },
    didntTake: "Una o dos no se aplicaron: todas están en Ajustes, y se activan igual a mano.",
    livesInSettings: "Este recorrido está en Ajustes ▸ Primeros pasos por si alguna vez lo quieres repetir.",
  },
  settings: {
    theTour: "El recorrido",
    shortScreens: "{{n}} pantallas breves, cerca de un minuto. Volver a verlo no deshace nada de lo que hayas configurado.",
    takeTheTour: "Hacer el recorrido",
    whatYouToldUs: "Lo que nos dijiste",
    nothingYet:
      "Nada todavía: el recorrido hace dos preguntas al principio y usa las respuestas para sugerir qué extras merece la pena activar.",
    timeSpentOn: "Tiempo dedicado sobre todo a",
    notAnswered: "Sin respuesta",
    keepingAnEye: "Vigilando",
    nothingExtra: "Nada extra",
    onlyDecide: "Solo deciden lo que sugiere el recorrido al final. Hazlo de nuevo para cambiarlas.",
  },
};
