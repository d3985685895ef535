import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { AppHost } from "./views/AppHost";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppHost />
    </StrictMode>,
  );
}
