#include "trust/KeyText.h"

#include "trust/cDerReader.h"

#include <QtCore/QString>

using Cryptography::KeyPair;
using Cryptography::PublicKey;
using Cryptography::Scheme;

namespace {

// The object ids of the algorithms, and of the curve.
const char Ed25519[] = "\x2b\x65\x70";
const char EllipticCurve[] = "\x2a\x86\x48\xce\x3d\x02\x01";
const char P256[] = "\x2a\x86\x48\xce\x3d\x03\x01\x07";
const char Rsa[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01";
const char RsaPss[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x0a";

/// A PKCS#8 key of Ed25519 up to its seed: version 0, the algorithm, and an octet string in an octet string.
const QByteArray PrivateHead = QByteArray::fromHex("302e020100300506032b657004220420");

std::nullopt_t noKey(QString* error, const QString& reason)
{
    *error = reason;
    return std::nullopt;
}

/// What stands between the lines "-----BEGIN LABEL-----" and "-----END LABEL-----", and LABEL.
QByteArray decodePem(const QByteArray& pem, QByteArray& label, QString* error)
{
    const QByteArray begin("-----BEGIN ");
    const QByteArray dashes("-----");
    const int at = pem.indexOf(begin);
    const int labelEnd = at < 0 ? -1 : pem.indexOf(dashes, at + begin.size());
    if (pem.size() > KeyText::MaxSize || labelEnd < 0) {
        *error = QStringLiteral("it is no PEM text");
        return {};
    }
    label = pem.mid(at + begin.size(), labelEnd - at - begin.size());
    const int content = labelEnd + dashes.size();
    const int end = pem.indexOf("-----END " + label + dashes, content);
    QByteArray base64 = pem.mid(content, end - content).simplified().replace(' ', "");
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (end < 0 || !decoded || decoded.decoded.isEmpty()) {
        *error = QStringLiteral("its PEM text is damaged");
        return {};
    }
    return decoded.decoded;
}

/// RSAPublicKey of PKCS#1.
std::optional<PublicKey> readRsa(const QByteArray& der)
{
    cDerReader outer(der);
    cDerReader numbers = outer.takeSequence();
    PublicKey key;
    key.scheme = Scheme::RsaPss;
    key.modulus = numbers.takePositive();
    key.exponent = numbers.takePositive();
    if (!outer.isDone() || !numbers.isDone())
        return std::nullopt;
    return key;
}

/// SubjectPublicKeyInfo.
std::optional<PublicKey> readInfo(const QByteArray& der, QString* error)
{
    const QString damaged = QStringLiteral("its content is damaged");
    cDerReader outer(der);
    cDerReader info = outer.takeSequence();
    cDerReader algorithm = info.takeSequence();
    const QByteArray id = algorithm.take(cDerReader::ObjectId);
    PublicKey key;
    key.point = info.takeBits();
    if (!outer.isDone() || !info.isDone())
        return noKey(error, damaged);
    if (id == Rsa || id == RsaPss) {
        if (algorithm.hasMore())
            algorithm.take(cDerReader::Null); // of a key that is bound to other hashes there is more
        const std::optional<PublicKey> rsa = algorithm.isDone() ? readRsa(key.point) : std::nullopt;
        return rsa ? rsa : noKey(error, damaged);
    }
    if (id == EllipticCurve) {
        key.scheme = Scheme::EcdsaP256;
        if (algorithm.take(cDerReader::ObjectId) != P256)
            return noKey(error, QStringLiteral("its curve is not P-256"));
        if (key.point.size() != 65 || key.point[0] != '\x04')
            return noKey(error, QStringLiteral("its point is not an uncompressed one"));
    } else if (id == Ed25519) {
        if (key.point.size() != 32)
            return noKey(error, damaged);
    } else {
        return noKey(error, QStringLiteral("it is no key of Ed25519, ECDSA or RSA"));
    }
    if (!algorithm.isDone())
        return noKey(error, damaged);
    return key;
}

} // namespace

namespace KeyText {

std::optional<PublicKey> readPublicKey(const QByteArray& pem, QString* error)
{
    QByteArray label;
    const QByteArray der = decodePem(pem, label, error);
    if (der.isEmpty())
        return std::nullopt;
    if (label == "PUBLIC KEY")
        return readInfo(der, error);
    if (label != "RSA PUBLIC KEY")
        return noKey(error, QStringLiteral("it is no public key but a \"%1\"").arg(QString::fromLatin1(label)));
    const std::optional<PublicKey> rsa = readRsa(der);
    return rsa ? rsa : noKey(error, QStringLiteral("its content is damaged"));
}

std::optional<KeyPair> readPrivateKey(const QByteArray& pem, QString* error)
{
    QByteArray label;
    const QByteArray der = decodePem(pem, label, error);
    if (der.isEmpty())
        return std::nullopt;
    if (label == "ENCRYPTED PRIVATE KEY")
        return noKey(error, QStringLiteral("it is encrypted; a command that signs with it can take its place"));
    if (label != "PRIVATE KEY")
        return noKey(error, QStringLiteral("it is no private key but a \"%1\"").arg(QString::fromLatin1(label)));
    // Seed alone: the form with the public half behind it is not what the common tools write.
    if (!der.startsWith(PrivateHead) || der.size() != PrivateHead.size() + 32)
        return noKey(error, QStringLiteral("it is no private key of Ed25519"));
    KeyPair pair;
    pair.seed = der.mid(PrivateHead.size());
    pair.point = Cryptography::ed25519PointOf(pair.seed);
    if (pair.point.isEmpty())
        return noKey(error, Cryptography::description());
    return pair;
}

QByteArray writePrivateKey(const KeyPair& pair)
{
    return "-----BEGIN PRIVATE KEY-----\n" + (PrivateHead + pair.seed).toBase64() + "\n-----END PRIVATE KEY-----\n";
}

} // namespace KeyText
