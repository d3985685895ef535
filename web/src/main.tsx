import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import "./views/frame/frame.css";
import { createAccountStore } from "./account/accountStore";
import { callNative } from "./native";
import { showNotice } from "./workbench/StoreProvider";
import { pageStorage } from "./workbench/preferences";
import { App } from "./views/frame/App";
import { pageAppearance } from "./views/frame/appearance";
import { isMacAgent } from "./views/frame/shortcuts";

// The appearance is applied before anything is drawn.
const storage = pageStorage();
const appearance = pageAppearance(storage);
const mac = isMacAgent(navigator.userAgent);
document.documentElement.classList.toggle("zembra-mac", mac);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App services={{ appearance, account: createAccountStore(callNative), storage, notify: showNotice, mac }} />
    </StrictMode>,
  );
}
