// The codecs of stored values: text and byte columns as a damaged or foreign store file may
// hold them, and the JSON forms kept in columns and settings (evidence, lens presets, findings).
#include "knowledge/SharedFinding.h"
#include "store/EvidenceDTO.h"
#include "store/SemanticLensPreset.h"
#include "store/StorageValues.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace lirn;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    for (const QVariant &value : {QVariant(text), QVariant(bytes)}) {
        (void)storage::toUuid(value);
        (void)storage::toOptionalUuid(value);
        (void)storage::toDate(value);
        (void)storage::toOptionalText(value);
        (void)storage::toOptionalInteger(value);
        (void)storage::toOptionalReal(value);
        (void)storage::toOptionalBytes(value);
        (void)storage::toOptionalTextList(value);
    }
    if (size >= 8) {
        qint64 number = 0;
        std::memcpy(&number, data, sizeof(number));
        (void)storage::toDate(QVariant(number));
        (void)storage::toOptionalInteger(QVariant(number));
    }

    (void)SemanticLensPreset::listFromJson(bytes);
    (void)SharedFinding::listFromJson(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        if (const std::optional<EvidenceDTO> dto = EvidenceDTO::fromJson(document.object()))
            (void)dto->id();
        if (const std::optional<SharedFinding> finding = SharedFinding::fromJson(document.object()))
            (void)finding->makeEvidence(QUuid());
    }
    return 0;
}
