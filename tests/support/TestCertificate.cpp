/*
 * Generates throw-away EC P-256 keys and X.509 certificates with OpenSSL and writes them as PEM
 * files into the object's temporary folder. The constructor builds either one self-signed server
 * certificate or an authority plus a server certificate it signs. NewCert sets the fields and adds
 * extensions through AddExtension, and WritePem stores each result. Failures surface as
 * std::runtime_error via Check.
 */
#include "support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace orvtest {

namespace {

struct TKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TCertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;

void Check(bool AOk, const char* AWhat) {
  if (!AOk) throw std::runtime_error(std::string("test certificate: ") + AWhat);
}

TKey NewKey() {
  TKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* ACert, X509* AIssuer, int ANid, const char* AValue) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are both given because values such as "hash" and "keyid" are computed from
  // those certificates.
  X509V3_set_ctx(&ctx, AIssuer, ACert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, ANid, AValue);
  Check(ext != nullptr, "extension");
  X509_add_ext(ACert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for ASubjectKey named ACommonName, signed by AIssuerKey; a
// null AIssuer makes it self-signed.
TCert NewCert(EVP_PKEY* ASubjectKey, const char* ACommonName, X509* AIssuer, EVP_PKEY* AIssuerKey,
              long ASerial, bool AIsCA) {
  TCert cert(X509_new());
  Check(cert != nullptr, "X509_new");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ASerial);
  // Valid from one hour before now until 7 * 24 * 3600 = 604800 seconds (a week) after now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  // The key must be set before the extensions are added, because the "hash" subject key identifier
  // is derived from it.
  X509_set_pubkey(cert.get(), ASubjectKey);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Orvandel tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(ACommonName), -1, -1, 0);
  // A null AIssuer makes the certificate its own issuer.
  X509* issuer = AIssuer ? AIssuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
  // The CA's subject key identifier is what a signed certificate's "keyid" authority key
  // identifier refers to.
  if (AIsCA) {
    AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
    AddExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid");
  }
  // Signed last, since the signature covers every field set above.
  Check(X509_sign(cert.get(), AIssuerKey, EVP_sha256()) > 0, "signing");
  return cert;
}

void WritePem(const std::string& APath, X509* ACert, EVP_PKEY* AKey) {
  FILE* f = std::fopen(APath.c_str(), "w");
  Check(f != nullptr, "cannot write a PEM file");
  // A non-null ACert selects the certificate; otherwise AKey is written unencrypted.
  bool ok = ACert ? PEM_write_X509(f, ACert) == 1
                  : PEM_write_PrivateKey(f, AKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closed before the check so a failed write does not leak the handle.
  std::fclose(f);
  Check(ok, "PEM output");
}

}  // namespace

// The paths come from FDir, which is declared first in the header and so is constructed first.
TTestCertificate::TTestCertificate(TKind AKind)
    : FCAFile(FDir.File("ca.pem")),
      FCertFile(FDir.File("server.pem")),
      FKeyFile(FDir.File("server-key.pem")) {
  if (AKind == tkSelfSigned) {
    TKey key = NewKey();
    TCert cert = NewCert(key.get(), "127.0.0.1", nullptr, key.get(), 1, false);
    WritePem(FCertFile, cert.get(), nullptr);
    // The self-signed certificate is its own trust anchor, so it goes to both files.
    WritePem(FCAFile, cert.get(), nullptr);
    WritePem(FKeyFile, nullptr, key.get());
    return;
  }
  TKey caKey = NewKey();
  TCert ca = NewCert(caKey.get(), "Orvandel test authority", nullptr, caKey.get(), 1, true);
  TKey serverKey = NewKey();
  TCert server = NewCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2, false);
  WritePem(FCAFile, ca.get(), nullptr);
  WritePem(FCertFile, server.get(), nullptr);
  WritePem(FKeyFile, nullptr, serverKey.get());
}

}  // namespace orvtest
