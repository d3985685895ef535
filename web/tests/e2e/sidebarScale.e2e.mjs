// A large workspace: 5,000 requests in 300 folders and 500 history entries.
// The journey checks that the tree and the history stay virtualised and keep
// working, and prints how long the main thread was busy for each step (the
// longest task and the median input-to-paint time); the figures are reported,
// not asserted, so the run stays deterministic.
import { expect, test } from "./harness.mjs";
import { busiest, historyEntry, openApp, savedRequest, seedWorkspace } from "./sidebarSupport.mjs";

function bigWorkspace() {
  const folders = [];
  for (let top = 0; top < 60; top += 1) {
    const id = `fld_${top}`;
    folders.push({
      id,
      collectionId: "col_big",
      parentId: null,
      name: `Area ${top}`,
      sortKey: String(top).padStart(4, "0"),
    });
    for (let inner = 0; inner < 4; inner += 1) {
      folders.push({
        id: `${id}_${inner}`,
        collectionId: "col_big",
        parentId: id,
        name: `Area ${top}.${inner}`,
        sortKey: String(inner).padStart(4, "0"),
      });
    }
  }
  const methods = ["GET", "POST", "PUT", "PATCH", "DELETE"];
  const requests = Array.from({ length: 5000 }, (_, i) =>
    savedRequest(`req_${i}`, {
      name: `Operation ${i}`,
      method: methods[i % methods.length],
      url: `https://api.test/v1/items/${i}`,
      folderId: folders[i % folders.length].id,
      sortKey: `r${String(i).padStart(5, "0")}`,
    }),
  );
  const now = Date.now();
  const history = Array.from({ length: 500 }, (_, i) =>
    historyEntry(`his_${i}`, new Date(now - i * 3_600_000 * 2).toISOString(), {
      status: [200, 201, 404, 500, 302][i % 5],
      snapshot: {
        ...historyEntry("x", "").snapshot,
        method: methods[i % methods.length],
        url: `https://api.test/v1/items/${i}?page=${i % 7}`,
      },
    }),
  );
  return {
    collections: [{ id: "col_big", workspaceId: "guest", name: "Big", variables: [] }],
    folders,
    requests,
    history,
  };
}

/** Time from a key press to the next paint after React has drawn, per key. */
async function typeTimed(page, text) {
  const times = [];
  for (const key of text) {
    await page.evaluate(() => {
      window.__pressed = performance.now();
    });
    await page.keyboard.type(key);
    times.push(
      await page.evaluate(
        () =>
          new Promise((resolve) =>
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - window.__pressed), 0)),
          ),
      ),
    );
  }
  return times;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
};

test("sidebar scale: a large workspace stays virtualised and responsive", async ({ page, server }) => {
  await seedWorkspace(server, bigWorkspace());
  await openApp(page, server);
  const figures = {};
  const tree = page.getByTestId("collections-tree");
  await tree.getByRole("button", { name: "Big", exact: true }).waitFor();

  await page.getByRole("button", { name: "Collapse menu" }).click();
  figures.openSidebar = await busiest(page, async () => {
    await page.getByRole("button", { name: "Expand menu" }).first().click();
    await tree.getByRole("button", { name: "Big", exact: true }).waitFor();
  });

  await tree.getByRole("button", { name: "Big", exact: true }).click();
  await tree.getByRole("button", { name: "Area 0", exact: true }).waitFor({ state: "detached" });
  figures.expandAll = await busiest(page, async () => {
    await tree.getByRole("button", { name: "Big", exact: true }).click();
    await tree.getByRole("button", { name: "Area 0", exact: true }).waitFor();
  });
  const drawn = await tree.locator('[data-slot="tree-row"]').count();
  expect(drawn > 10 && drawn < 80, `only rows near the view are drawn: ${drawn}`);

  // The last row (the last request of the last folder) is reachable by scrolling to the end.
  figures.scrollToEnd = await busiest(page, async () => {
    await tree.evaluate((element) => {
      element.scrollTop = element.scrollHeight;
    });
    await tree.getByRole("button", { name: "Actions for Operation 4799", exact: true }).waitFor();
  });

  await page.getByRole("button", { name: "History", exact: true }).click();
  const history = page.getByTestId("history-list");
  await history.getByText("Today").waitFor();
  const search = page.getByRole("searchbox", { name: "Search history" });
  await search.click();
  let keys = [];
  figures.historySearch = await busiest(page, async () => {
    keys = await typeTimed(page, "put 404");
  });
  figures.historyKeyMedian = median(keys);
  await history.getByText("/v1/items/2?page=2").waitFor();
  expect((await history.getByText("/v1/items/1?page=1").count()) === 0, "the search leaves out other entries");

  await page.getByRole("button", { name: "Collections", exact: true }).click();
  await page.keyboard.press("Control+k");
  const input = page.getByPlaceholder("Search collections and requests");
  await input.waitFor();
  figures.quickOpenSearch = await busiest(page, async () => {
    keys = await typeTimed(page, "operation 4321");
  });
  figures.quickOpenKeyMedian = median(keys);
  await page
    .getByRole("option", { name: /Operation 4321(?!\d)/ })
    .first()
    .waitFor();
  await page.keyboard.press("Enter");
  await page.getByRole("button", { name: "Close Operation 4321" }).waitFor();

  const shown = Object.entries(figures)
    .map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`)
    .join(", ");
  console.log(`     figures: ${shown}`);
});
