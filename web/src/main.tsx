import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/inter";
import "@fontsource-variable/jetbrains-mono";
import "./styles.css";
import "./views/frame/frame.css";
import { createAccountStore } from "./account/accountStore";
import { callNative } from "./native";
import { showNotice, startWorkbench } from "./views/StoreProvider";
import { pageStorage } from "./native/storage";
import { App, workbenchDepsOf } from "./views/frame/App";
import { pageAppearance } from "./views/frame/appearance";
import { isMacAgent } from "./views/frame/shortcuts";

// The appearance is applied before anything is drawn.
const storage = pageStorage();
const appearance = pageAppearance(storage);
const mac = isMacAgent(navigator.userAgent);
document.documentElement.classList.toggle("zembra-mac", mac);

const root = document.getElementById("root");
if (root) {
  const services = { appearance, account: createAccountStore(callNative), storage, notify: showNotice, mac };
  // Load goes out now: the core reads the workspace while React draws the frame.
  const started = startWorkbench(workbenchDepsOf(services));
  createRoot(root).render(
    <StrictMode>
      <App services={services} started={started} />
    </StrictMode>,
  );
}
