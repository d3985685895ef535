export function BrandLoader() {
  return (
    <div role="status" aria-label="Loading" className="flex items-center justify-center">
      <img src="/brand/loader.svg" alt="" width={56} height={56} />
    </div>
  );
}

export function LoadingScreen() {
  return (
    <main className="flex h-screen items-center justify-center bg-white dark:bg-[#0b0f17]">
      <BrandLoader />
    </main>
  );
}
