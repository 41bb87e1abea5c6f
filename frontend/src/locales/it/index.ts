import type { ResourceTree } from "../en";
import { notice, quick, voice } from "./overlays";
import { common } from "./common";
import { settings } from "./settings";
import { tasks } from "./tasks";
import { notifications } from "./notifications";
import { prefs } from "./prefs";
import { developer } from "./developer";
import { updates } from "./updates";
import { tour } from "./tour";
import { hub } from "./hub";
import { sharing } from "./sharing";
import { notes } from "./notes";
import { folders } from "./folders";
import { finance } from "./finance";
import { projects } from "./projects";
import { calendar } from "./calendar";
import { today } from "./today";
import { flashcards } from "./flashcards";
import { habits } from "./habits";
import { chat } from "./chat";
import { focus } from "./focus";
import { files } from "./files";
import { terminals } from "./terminals";
import { checkins } from "./checkins";
import { companies } from "./companies";
import { integrations } from "./integrations";
import { automations } from "./automations";

const it: ResourceTree = {
  common,
  settings,
  tasks,
  notifications,
  prefs,
  developer,
  updates,
  tour,
  hub,
  sharing,
  notes,
  folders,
  finance,
  projects,
  calendar,
  today,
  flashcards,
  habits,
  chat,
  focus,
  files,
  terminals,
  checkins,
  companies,
  integrations,
  automations,
  voice,
  quick,
  notice,
};

export default it;
