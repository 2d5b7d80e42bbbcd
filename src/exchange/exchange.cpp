// Certificates, signer and relay client come in with the exchange issue.
