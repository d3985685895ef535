/*
 * Turns certificate settings into PEM text held in memory and refuses unusable material with a
 * message that names it. materialBytes brings each kind of material to plain bytes; caBundle joins
 * the added CAs with the system's file, while prepare opens a client certificate through fromPem
 * or fromPkcs12. Both read the material on each call that has some and compare its content with
 * what is cached, so a file changed on disk is noticed. The mutex guards the cached fields only
 * and is not held while the user's material is read or a key is opened. Results are shared
 * pointers to constant data, so replacing a cached entry leaves earlier holders unaffected.
 */
#include "send/certificates.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "base/base64.h"
#include "base/files.h"
#include "send/records.h"

namespace zembra::send {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct Pkcs12Deleter {
  void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};
// Frees the certificates in the stack as well as the stack, so an element must not be given a
// second owner.
struct StackDeleter {
  void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
using Certificate = std::unique_ptr<X509, X509Deleter>;
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificateStack = std::unique_ptr<STACK_OF(X509), StackDeleter>;

constexpr std::string_view kPemCertificate = "-----BEGIN CERTIFICATE-----";

Error upstream(std::string message) { return codedError(kUpstream, std::move(message)); }

// The BIO reads straight from `bytes` without copying, so the text must outlive it.
Bio readBio(std::string_view bytes) { return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()))); }

// Gives an empty string on failure. The data pointer belongs to the BIO, so the text is copied out
// before `out` is destroyed.
std::string pemOf(X509* cert) {
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509(out.get(), cert) != 1) return {};
  char* data = nullptr;
  long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

// Without a cipher the key is written unencrypted, which is what lets libcurl use it with no
// passphrase.
std::string pemOf(EVP_PKEY* key) {
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
  char* data = nullptr;
  long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string subjectOf(X509* cert) { return distinguishedName(X509_get_subject_name(cert)); }

// The passphrase for PEM_read_bio_PrivateKey; none given reads as a refusal.
int passphraseCallback(char* buffer, int size, int, void* passphrase) {
  const auto* text = static_cast<const std::string*>(passphrase);
  // A passphrase longer than OpenSSL's buffer is refused, not cut. The buffer needs no closing
  // zero, since the returned length says where the text ends.
  if (text->empty() || static_cast<int>(text->size()) > size) return 0;
  std::memcpy(buffer, text->data(), text->size());
  return static_cast<int>(text->size());
}

// Joins the certificate files directly inside one folder. A matching file that cannot be read
// fails the whole folder; one without a certificate is passed over.
Result<std::string> folderCertificates(const std::string& path, std::string_view what) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir)
    return upstream("The " + std::string(what) + " folder " + path + " could not be read: " + std::strerror(errno) +
                    ".");
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    // The length test leaves out a file named just ".pem". The three suffixes exclude each other,
    // so a name is added at most once.
    for (const char* suffix : {".pem", ".crt", ".cer"})
      if (name.size() > 4 && name.ends_with(suffix)) names.push_back(name);
  }
  // readdir promises no order. Sorting gives the same text for the same files, which the
  // comparisons in caBundle and prepare depend on.
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) {
    std::string bytes = TRY(materialBytes({Material::Kind::File, path + "/" + name}, what));
    if (bytes.find(kPemCertificate) == std::string::npos) continue;  // a key or a note beside the certificates
    all += bytes;
    // Keeps the END line of one file and the BEGIN line of the next from running together.
    if (!all.ends_with('\n')) all += '\n';
  }
  return all;
}

Result<std::shared_ptr<const PreparedCertificate>> fromPem(const std::string& chainText, const std::string& keyText,
                                                           const std::string& passphrase, const std::string& where) {
  auto certificate = std::make_shared<PreparedCertificate>();
  Bio chainBio = readBio(chainText);
  // The first certificate in the text is taken as the client's own; the key is checked against
  // this one and the subject comes from it.
  Certificate leaf(PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr));
  if (!leaf) return upstream("The client certificate for " + where + " is not a PEM certificate.");
  Bio keyBio = readBio(keyText);
  std::string given = passphrase;
  Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, passphraseCallback, &given));
  // OpenSSL keeps errors in a queue per thread, and entries left there could be taken for the
  // failure of a later TLS call on this thread.
  ERR_clear_error();
  if (!key) {
    // Both PEM forms of an encrypted key carry this word, in the BEGIN line or in the Proc-Type
    // header, so it tells a passphrase problem from text that is no key.
    if (keyText.find("ENCRYPTED") != std::string::npos)
      return upstream(passphrase.empty() ? "The key of the client certificate for " + where + " needs its passphrase."
                                         : "The passphrase of the client certificate for " + where + " is wrong.");
    return upstream("The key of the client certificate for " + where + " is not a PEM private key.");
  }
  if (X509_check_private_key(leaf.get(), key.get()) != 1) {
    ERR_clear_error();
    return upstream("The key does not match the client certificate for " + where + ".");
  }
  certificate->chain = chainText;
  certificate->key = pemOf(key.get());
  certificate->subject = subjectOf(leaf.get());
  return std::shared_ptr<const PreparedCertificate>(std::move(certificate));
}

Result<std::shared_ptr<const PreparedCertificate>> fromPkcs12(const std::string& bytes, const std::string& passphrase,
                                                              const std::string& where) {
  Bio bio = readBio(bytes);
  std::unique_ptr<PKCS12, Pkcs12Deleter> bundle(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!bundle) {
    ERR_clear_error();
    return upstream("The client certificate for " + where + " is not a PKCS#12 file.");
  }
  // PKCS#12 treats an empty passphrase and no passphrase as different inputs, so a bundle made
  // without one may pass only the second check. Checking before parsing lets a wrong passphrase
  // have its own message.
  if (PKCS12_verify_mac(bundle.get(), passphrase.c_str(), -1) != 1 &&
      PKCS12_verify_mac(bundle.get(), nullptr, 0) != 1) {
    ERR_clear_error();
    return upstream("The passphrase of the client certificate for " + where + " is wrong.");
  }
  EVP_PKEY* rawKey = nullptr;
  X509* rawLeaf = nullptr;
  STACK_OF(X509)* rawChain = nullptr;
  int parsed = PKCS12_parse(bundle.get(), passphrase.c_str(), &rawKey, &rawLeaf, &rawChain);
  // The raw pointers get their owners before the result is looked at, so every return below frees
  // them.
  Key key(rawKey);
  Certificate leaf(rawLeaf);
  CertificateStack chain(rawChain);
  ERR_clear_error();
  if (parsed != 1 || !key || !leaf)
    return upstream("The client certificate for " + where + " could not be opened with its passphrase.");
  auto certificate = std::make_shared<PreparedCertificate>();
  certificate->chain = pemOf(leaf.get());
  // The chain stays null when the bundle has no further certificates. The leaf is written first
  // because the chain text must begin with the client's own certificate.
  for (int i = 0; chain && i < sk_X509_num(chain.get()); ++i)
    certificate->chain += pemOf(sk_X509_value(chain.get(), i));
  certificate->key = pemOf(key.get());
  certificate->subject = subjectOf(leaf.get());
  return std::shared_ptr<const PreparedCertificate>(std::move(certificate));
}

// SHA-256 over the parts, each led by its length, so that no two different
// lists give the same bytes; the cache holds this rather than the key itself.
std::string digestOf(std::initializer_list<std::string_view> parts) {
  // The parts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; without the lengths
  // both would be "abc".
  std::string joined;
  for (std::string_view part : parts) {
    joined += std::to_string(part.size());
    joined += ':';
    joined += part;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(joined.data(), joined.size(), digest, &size, EVP_sha256(), nullptr);
  // The joined text contains the key and the passphrase, so it is overwritten before its memory is
  // given back.
  OPENSSL_cleanse(joined.data(), joined.size());
  return std::string(reinterpret_cast<const char*>(digest), size);
}

// How many PEM certificates a text holds.
int certificateCount(const std::string& text) {
  Bio bio = readBio(text);
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
  ERR_clear_error();
  if (!infos) return 0;
  int count = 0;
  // An entry may hold a key or a revocation list with no certificate, so the number of entries
  // alone would count too many.
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i)
    if (sk_X509_INFO_value(infos, i)->x509) ++count;
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  return count;
}

}  // namespace

std::string distinguishedName(const X509_NAME* name) {
  Bio out(BIO_new(BIO_s_mem()));
  if (!out || !name) return {};
  // Clearing the ESC_MSB flag writes bytes above 127 as they are: "ü" stays readable and does not
  // become \C3\BC.
  X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

Result<std::string> materialBytes(const Material& material, std::string_view what) {
  switch (material.kind) {
    case Material::Kind::Pem:
      return material.value;
    case Material::Kind::Base64: {
      auto bytes = base64::decode(material.value);
      if (!bytes) return upstream("The " + std::string(what) + " is not valid base64 text.");
      return std::move(bytes).value();
    }
    // folderCertificates calls back into this function, but only with Kind::File, so the recursion
    // goes one level deep.
    case Material::Kind::Folder:
      return folderCertificates(material.value, what);
    case Material::Kind::File:
      break;
  }
  const std::string& path = material.value;
  auto read = files::readWhole(path, kMaxCertificateFileBytes);
  if (!read) {
    if (read.error().is(files::kFileTooLarge))
      return upstream("The " + std::string(what) + " file " + path + " is larger than 10 MB.");
    std::string reason = read.error().message;
    // Keeps what follows the last ": ", since the path is already named here; a message without
    // that mark stays whole.
    if (auto colon = reason.rfind(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
    return upstream("The " + std::string(what) + " file " + path + " could not be read: " + reason + ".");
  }
  // A missing file arrives as a successful read with no value, apart from the errors handled
  // above.
  if (!read->has_value()) return upstream("The " + std::string(what) + " file " + path + " does not exist.");
  return std::move(**read);
}

CertificateStore::CertificateStore(std::string systemBundle) : systemBundle_(std::move(systemBundle)) {}

Result<std::shared_ptr<const std::string>> CertificateStore::caBundle(const std::vector<Material>& added) {
  if (added.empty()) return std::shared_ptr<const std::string>();
  std::string custom;
  for (const Material& material : added) {
    std::string bytes = TRY(materialBytes(material, "CA certificate"));
    // Checked for each material, not for the joined text, so that the message can name the one
    // that holds nothing.
    if (certificateCount(bytes) == 0) {
      if (material.kind == Material::Kind::Pem)
        return upstream("A CA certificate in Settings is not a PEM certificate.");
      return upstream("The CA certificate " +
                      std::string(material.kind == Material::Kind::Folder ? "folder " : "file ") + material.value +
                      " holds no PEM certificate.");
    }
    custom += bytes;
    if (!custom.ends_with('\n')) custom += '\n';
  }
  std::lock_guard lock(mu_);
  // One bundle is kept, keyed by the added text alone; the system's file is read again only when
  // that text changes.
  if (bundle_ && bundleKey_ == custom) return bundle_;
  // The system's CAs stay trusted: libcurl takes a bundle in place of its file.
  std::string bundle = custom;
  if (auto system = files::readWhole(systemBundle_, kMaxCertificateFileBytes); system && system->has_value())
    bundle += **system;
  bundleKey_ = std::move(custom);
  bundle_ = std::make_shared<const std::string>(std::move(bundle));
  return bundle_;
}

Result<std::shared_ptr<const PreparedCertificate>> CertificateStore::prepare(const ClientCertificate& certificate,
                                                                             const std::string& where) {
  std::string chain, key, bundle;
  // A PKCS#12 bundle takes precedence; separate certificate and key settings are then not looked
  // at.
  if (certificate.pkcs12) {
    bundle = TRY(materialBytes(*certificate.pkcs12, "client certificate"));
  } else {
    if (!certificate.certificate) return upstream("The client certificate for " + where + " has no certificate file.");
    chain = TRY(materialBytes(*certificate.certificate, "client certificate"));
    // A key kept in the certificate's own file is found there, as curl does.
    if (certificate.key) {
      key = TRY(materialBytes(*certificate.key, "client certificate key"));
    } else {
      key = chain;
    }
  }
  // The digest covers contents, not paths, and includes the passphrase, so a wrong one cannot find
  // the entry made with the right one.
  std::string cacheKey = digestOf({bundle, chain, key, certificate.passphrase});
  {
    // The lock ends with this block so that other sends need not wait for the parsing. Two threads
    // may then prepare the same material; both results are valid and both are stored.
    std::lock_guard lock(mu_);
    for (const auto& [known, prepared] : prepared_)
      if (known == cacheKey) return prepared;
  }
  auto prepared = certificate.pkcs12 ? fromPkcs12(bundle, certificate.passphrase, where)
                                     : fromPem(chain, key, certificate.passphrase, where);
  // Failures are not cached, so the next send checks the material again.
  if (!prepared) return prepared;
  std::lock_guard lock(mu_);
  constexpr size_t kKept = 8;
  // Drops the entry added first, even if it was used recently, since a hit does not move an entry.
  if (prepared_.size() >= kKept) prepared_.erase(prepared_.begin());
  prepared_.emplace_back(std::move(cacheKey), *prepared);
  return prepared;
}

}  // namespace zembra::send
