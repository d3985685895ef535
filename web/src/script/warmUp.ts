// The job the helper runs a few times before its lock-down: it loads chai and
// lodash and walks the paths most scripts take, so the engine has compiled
// them before the first real script, and it reads the few files the engine
// reads only once (the time zone).
import type { Job } from "../model/scriptJob";

const SOURCE = `const body = pm.response.json();
pm.test('status', () => { pm.response.to.have.status(200); pm.response.to.be.ok; pm.response.to.be.success; });
pm.test('header', () => pm.response.to.have.header('Content-Type'));
pm.test('json', () => { pm.response.to.have.jsonBody('items[0].id', 1); pm.response.to.be.json; });
pm.test('values', () => {
  pm.expect(body.items).to.be.an('array').that.is.not.empty;
  pm.expect(body.items).to.have.lengthOf(2);
  pm.expect(body.total).to.equal(body.items.length);
  pm.expect(body.items[0]).to.have.property('id');
  pm.expect(body.items[0]).to.deep.include({ id: 1 });
  pm.expect(body.items[0].name).to.be.a('string').and.match(/^a/);
  pm.expect(body).to.have.keys(['items', 'total']);
  pm.expect(body.items.map((item) => item.id)).to.eql([1, 2]);
  pm.expect(pm.response.responseTime).to.be.below(1000).and.above(-1);
  pm.expect(body.missing).to.not.exist;
  pm.expect(body.total > 1).to.be.true;
  pm.expect('b').to.be.oneOf(['a', 'b']);
  pm.expect(body.items[0].name).to.include('a');
});
pm.test('fails', () => pm.expect(1).to.equal(2));
pm.environment.set('b', pm.variables.replaceIn('{{a}}-{{$guid}}'));
pm.collectionVariables.set('n', body.total);
tests['legacy'] = responseCode.code === 200;
console.log(new Date().toLocaleString(), body, pm.environment.get('a'));
`;

const BODY = JSON.stringify({
  items: [
    { id: 1, name: "ab" },
    { id: 2, name: "ac" },
  ],
  total: 2,
});

export const WARM_UP_JOB: Job = {
  name: "warm-up",
  source: SOURCE,
  event: "test",
  scopes: { local: [], environment: [{ key: "a", value: "1" }], collection: [], globals: [] },
  iterationData: {},
  request: { method: "GET", url: "http://localhost/", headers: [], body: { mode: "none", content: "" } },
  response: {
    status: 200,
    headers: [{ name: "content-type", value: "application/json" }],
    body: BODY,
    encoding: "utf-8",
    durationMs: 1,
    sizeBytes: BODY.length,
  },
  info: { requestName: "", requestId: "", iteration: 0, iterationCount: 1 },
};
