export interface ReceivedRequest {
  method: string;
  path: string;
  contentType: string;
  authorization: string;
  body: string;
}

export interface GraphqlServer {
  base: string;
  received: ReceivedRequest[];
  stop(): Promise<void>;
}

export function startGraphqlServer(): Promise<GraphqlServer>;
