// The client credentials that identify the game to the online service.
// They are settings, never part of the program, and never printed: the
// text type below has no stream or string conversion, and the memory it
// held is wiped when it goes.
#pragma once

#include <string>
#include <string_view>

namespace online {

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    SecretText(const SecretText& other) = default;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText() { Wipe(); }

    bool Empty() const { return text_.empty(); }
    // Compares in time that depends on the lengths only.
    bool Matches(std::string_view other) const;
    // For a back end that hands the text to its service; never for output.
    const std::string& Reveal() const { return text_; }

private:
    void Wipe();

    std::string text_;
};

struct Credentials {
    SecretText clientId;
    SecretText clientSecret;
};

// The names of the settings the program reads its credentials from.
inline constexpr const char* kClientIdVariable = "TOLVANE_ONLINE_CLIENT_ID";
inline constexpr const char* kClientSecretVariable = "TOLVANE_ONLINE_CLIENT_SECRET";

// Both from the environment; an unset variable gives an empty text.
Credentials CredentialsFromEnvironment();

}  // namespace online
