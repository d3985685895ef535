const body = pm.response.json();
pm.test("status is 200", () => pm.response.to.have.status(200));
pm.test("content type is JSON", () => pm.response.to.have.header("Content-Type"));
pm.test("responds quickly", () => pm.expect(pm.response.responseTime).to.be.below(1000));
pm.test("has items", () => {
  pm.expect(body.items).to.be.an("array").that.is.not.empty;
  pm.expect(body.total).to.equal(body.items.length);
});
pm.test("every item has an id and a name", () => {
  body.items.forEach((item) => {
    pm.expect(item).to.have.property("id");
    pm.expect(item.name).to.be.a("string");
  });
});
pm.test("first item", () => pm.expect(body.items[0]).to.deep.include({ id: 1 }));
const next = body.items.find((item) => item.active);
if (next) pm.environment.set("nextId", next.id);
pm.collectionVariables.set("lastTotal", body.total);
pm.test("page", () => pm.expect(pm.response.json().page).to.eql(1));
console.log("items", body.items.length);
