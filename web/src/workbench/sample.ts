// The sample workspace offered once, on a first start with nothing saved.
import type { Collection, Environment, SavedRequest } from "../model/documents";

export const SAMPLE_BASE_URL = "https://jsonplaceholder.typicode.com";

export interface SampleWorkspace {
  collection: Collection;
  environment: Environment;
  requests: SavedRequest[];
}

const CREATE_POST_BODY = JSON.stringify(
  { title: "Hello from Zembra", body: "My first POST request", userId: 1 },
  null,
  2,
);

export function sampleWorkspace(workspaceId: string): SampleWorkspace {
  const collectionId = `seed_col_${workspaceId}`;
  const request = (id: string, name: string, method: string, url: string, sortKey: string): SavedRequest => ({
    id: `${id}${workspaceId}`,
    collectionId,
    folderId: null,
    name,
    method,
    url,
    params: [],
    headers: [],
    body: { mode: "none", content: "" },
    auth: { type: "none" },
    sortKey,
    formatVersion: 1,
    seeded: true,
  });
  const createPost = request("seed_post_", "Create a post", "POST", "{{baseUrl}}/posts", "b");
  return {
    collection: { id: collectionId, workspaceId, name: "Getting started", sortKey: "a", variables: [], seeded: true },
    environment: {
      id: `seed_env_${workspaceId}`,
      workspaceId,
      name: "Getting started",
      sortKey: "a",
      seeded: true,
      variables: [{ key: "baseUrl", value: SAMPLE_BASE_URL, enabled: true, secret: false }],
    },
    requests: [
      request("seed_get_", "List users", "GET", "{{baseUrl}}/users", "a"),
      {
        ...createPost,
        headers: [{ key: "Content-Type", value: "application/json", enabled: true }],
        body: { mode: "json", content: CREATE_POST_BODY },
      },
      request("seed_headers_", "Get a post", "GET", `${SAMPLE_BASE_URL}/posts/1`, "c"),
    ],
  };
}
