/*
 * Keeps secret texts from outliving their use: assignments and moves overwrite the old bytes
 * before letting them go, and the environment reader fills a pair of such texts.
 */
#include "online/Credentials.h"

#include <cstdlib>

namespace online {

SecretText::SecretText(SecretText&& other) noexcept : text_(other.text_) { other.Wipe(); }

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) {
        // Wiped first, as the assignment may free the old buffer with its bytes still in it.
        Wipe();
        text_ = other.text_;
    }
    return *this;
}

// Copies and wipes the source: a moved std::string may leave its bytes
// behind in the source's own buffer.
SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        Wipe();
        text_ = other.text_;
        other.Wipe();
    }
    return *this;
}

bool SecretText::Matches(std::string_view other) const {
    if (other.size() != text_.size()) return false;
    // Gathers the differing bits of the pairs, with no early exit at the first difference.
    unsigned char difference = 0;
    for (size_t i = 0; i < text_.size(); ++i)
        difference |= static_cast<unsigned char>(text_[i] ^ other[i]);
    return difference == 0;
}

void SecretText::Wipe() {
    volatile char* bytes = text_.data();
    // Covers the capacity, since an earlier, longer text may reach past the present end.
    for (size_t i = 0; i < text_.capacity(); ++i) bytes[i] = 0;
    text_.clear();
}

Credentials CredentialsFromEnvironment() {
    Credentials credentials;
    if (const char* id = std::getenv(kClientIdVariable)) credentials.clientId = SecretText(id);
    if (const char* secret = std::getenv(kClientSecretVariable))
        credentials.clientSecret = SecretText(secret);
    return credentials;
}

}  // namespace online
