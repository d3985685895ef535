import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { Placeholder } from "./views/Placeholder";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Placeholder />
    </StrictMode>,
  );
}
