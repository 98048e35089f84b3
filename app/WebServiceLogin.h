#pragma once
// The web-service login (user and password for the maker's token service and
// the feed import service). The settings object holds both in memory; the
// user name is stored scrambled in "quelmira.ini" (`Settings` `Setting1`),
// the password only in the desktop's secret store. A password that an older
// installation left scrambled in the file (`Setting2`) is moved into the
// secret store and removed from the file on the next reading. The registry
// store may hold an installation's fallback login (`wsuser`, `wspass`), which
// the program only reads.
//
// The operations on the settings object are members of TGlobals
// (ReadWebServiceLogin, WriteWebServiceLogin, UserCategory); this header
// gives the secret store they use and the free functions.

#include "platform/core/SecretStore.h"

#include <QString>

#include <memory>

// Where the password is kept in the secret store.
inline const QString kWebServiceSecretService = QStringLiteral("Quelmira webbtjänst");
inline const QString kWebServiceSecretAccount = QStringLiteral("WebService");

// The store the login uses; until one is set, the program's store
// (platform::CreateSecretStore) is made on first use.
platform::SecretStore &WebServiceSecretStore();
// Replaces the store (tests set a double); null goes back to the default.
void SetWebServiceSecretStore(std::unique_ptr<platform::SecretStore> store);

// The registry fallback values, descrambled; empty text when absent or on any failure.
QString ReadRegistryWsUser();
QString ReadRegistryWsPassword();

// The user's category (0 to 11) from the prefix of the trimmed user name.
int UserCategoryOf(const QString &user);
