#include "mbus/WirelessCrypto.h"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace tessera::mbus {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MacFree {
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

} // namespace

bool aes128_cbc_decrypt(const AesKey& key, const AesBlock& iv, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out)
{
    if (in.size() % 16 != 0 || out.size() != in.size())
        return false;
    if (in.empty())
        return true;
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1)
        return false;
    int last = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        return false;
    return static_cast<std::size_t>(written + last) == in.size();
}

bool aes128_cmac(const AesKey& key, std::span<const std::uint8_t> message, AesBlock& mac)
{
    const std::unique_ptr<EVP_MAC, MacFree> algorithm(EVP_MAC_fetch(nullptr, "CMAC", nullptr));
    if (!algorithm)
        return false;
    const std::unique_ptr<EVP_MAC_CTX, MacContextFree> ctx(EVP_MAC_CTX_new(algorithm.get()));
    if (!ctx)
        return false;
    char cipher[] = "AES-128-CBC";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0),
                                 OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1)
        return false;
    if (!message.empty() && EVP_MAC_update(ctx.get(), message.data(), message.size()) != 1)
        return false;
    std::size_t length = 0;
    return EVP_MAC_final(ctx.get(), mac.data(), &length, mac.size()) == 1 && length == mac.size();
}

} // namespace tessera::mbus
