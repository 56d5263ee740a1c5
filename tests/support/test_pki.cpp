/*
 * Builds a throwaway certificate authority and the server certificates it signs, all in memory.
 * `check` turns any failed OpenSSL step into a `std::runtime_error` naming that step. `new_key`
 * and `new_cert` make a P-256 key and a certificate with its common fields. `add_ext` then adds v3
 * extensions, which need the issuer to be known. Signing must come last, because any change to a
 * certificate after `X509_sign` invalidates its signature.
 */
#include "test_pki.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <stdexcept>

namespace zimo::test {

namespace {

void check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(std::string("test PKI: ") + what);
}

PkeyPtr new_key() {
  PkeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Naming both issuer and subject lets "hash" and "keyid:always" compute their key identifiers
  // from the right certificates.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  // `X509_add_ext` stores its own copy, so the extension built here is freed at once.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509Ptr new_cert(const std::string& cn, EVP_PKEY* key) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "certificate");
  // Version value 2 is X.509 v3, which the extensions added later require.
  X509_set_version(cert.get(), 2);
  std::uint32_t serial = 0;
  check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "serial");
  // Keeps the low 31 random bits and adds one, so a zero serial never occurs; for example, a draw
  // of 0 gives serial 1.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(serial & 0x7fffffff) + 1);
  // Valid from an hour ago for seven days, so a clock that runs slightly behind still accepts the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return cert;
}

}  // namespace

std::string CertAndKey::cert_pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  check(bio && PEM_write_bio_X509(bio.get(), cert.get()) == 1, "PEM");
  char* data = nullptr;
  // The pointer aims into the BIO's buffer and is not NUL-terminated, so it is copied using its
  // length before the BIO is freed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

TestAuthority::TestAuthority(const std::string& name) {
  ca_.key = new_key();
  ca_.cert = new_cert(name, ca_.key.get());
  X509* c = ca_.cert.get();
  // An issuer equal to its own subject makes the authority self-signed.
  X509_set_issuer_name(c, X509_get_subject_name(c));
  add_ext(c, c, NID_basic_constraints, "critical,CA:TRUE");
  add_ext(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Issued certificates take their "keyid:always" authority identifier from this subject key
  // identifier.
  add_ext(c, c, NID_subject_key_identifier, "hash");
  check(X509_sign(c, ca_.key.get(), EVP_sha256()) > 0, "signing the authority");
}

CertAndKey TestAuthority::issue(const std::vector<std::string>& names) const {
  CertAndKey out;
  out.key = new_key();
  // The common name is the first entry with its "DNS:" or "IP:" tag cut off: "DNS:localhost" gives
  // "localhost". With no colon, `find` gives npos and npos + 1 is 0, so the whole entry is kept.
  // With no names, the common name is "server".
  std::string cn = names.empty() ? "server" : names.front().substr(names.front().find(':') + 1);
  out.cert = new_cert(cn, out.key.get());
  X509* c = out.cert.get();
  X509_set_issuer_name(c, X509_get_subject_name(ca_.cert.get()));
  std::string san;
  for (const auto& n : names)
    san += (san.empty() ? "" : ",") + n;
  add_ext(c, ca_.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_ext(c, ca_.cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  add_ext(c, ca_.cert.get(), NID_ext_key_usage, "serverAuth");
  add_ext(c, ca_.cert.get(), NID_subject_key_identifier, "hash");
  add_ext(c, ca_.cert.get(), NID_authority_key_identifier, "keyid:always");
  // With no names there is no subject-alternative-name extension at all.
  if (!san.empty())
    add_ext(c, ca_.cert.get(), NID_subject_alt_name, san);
  check(X509_sign(c, ca_.key.get(), EVP_sha256()) > 0, "signing the server certificate");
  return out;
}

}  // namespace zimo::test
