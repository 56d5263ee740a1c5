#pragma once
// A throwaway certificate authority for tests, made in memory at test time with OpenSSL. Its
// private keys never touch the disk; only the authority's certificate is handed out, and only
// tests hand it to the HTTPS client.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace zimo::test {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct CertAndKey {
  X509Ptr cert;
  PkeyPtr key;
  std::string cert_pem() const;
};

class TestAuthority {
 public:
  // A new self-signed authority with a fresh P-256 key; `name` is its common name.
  explicit TestAuthority(const std::string& name = "Zimo Test Authority");

  // A server certificate for `names`, each "DNS:host" or "IP:address".
  CertAndKey issue(const std::vector<std::string>& names) const;

  std::string cert_pem() const { return ca_.cert_pem(); }

 private:
  CertAndKey ca_;
};

}  // namespace zimo::test
