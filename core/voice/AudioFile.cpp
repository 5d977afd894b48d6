/*
 * Loads a whole WAVE file into memory, walks its chunks for the format and the sample data,
 * averages the channels of each frame, and resamples to 16 kHz when the file has another rate.
 * Whatever does not fit 16-bit PCM is refused with one and the same message.
 */
#include "core/voice/AudioFile.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace vorlune {

std::expected<std::vector<std::int16_t>, QString> AudioFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("Cannot read the audio file ") + path + QStringLiteral("."));
    const QByteArray bytes = file.readAll();
    const auto invalid = std::unexpected(QStringLiteral("The audio file is not 16-bit PCM WAVE audio."));
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return invalid;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qsizetype offset = 12;
    qsizetype pcmStart = -1;
    qsizetype pcmLength = 0;
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const qsizetype length = qFromLittleEndian<quint32>(data + offset + 4);
        const qsizetype body = offset + 8;
        if (id == "fmt " && length >= 16 && body + 16 <= bytes.size()) {
            // Format tag 1 is plain PCM. The other fields sit at fixed offsets in the chunk:
            // channels at 2, rate at 4, bits per sample at 14.
            if (qFromLittleEndian<quint16>(data + body) != 1)
                return invalid;
            channels = qFromLittleEndian<quint16>(data + body + 2);
            rate = static_cast<int>(qFromLittleEndian<quint32>(data + body + 4));
            bits = qFromLittleEndian<quint16>(data + body + 14);
        } else if (id == "data") {
            pcmStart = body;
            // Streamed files may give a length past their end.
            pcmLength = std::min(length, bytes.size() - body);
            break;
        }
        // Chunks are padded to an even size, and the length leaves the padding out: a chunk of
        // length 5 takes 6 bytes.
        offset = body + length + (length & 1);
    }
    // The walk ends at the data chunk, so a format chunk that comes after it, or is too short,
    // leaves channels at 0 and is refused here.
    if (pcmStart < 0 || channels < 1 || rate < 1 || bits != 16)
        return invalid;

    // A partial last frame is dropped: 10 bytes of stereo give 10 / 4 = 2 frames.
    const qsizetype frames = pcmLength / (2 * channels);
    std::vector<double> mono(static_cast<std::size_t>(frames));
    for (qsizetype frame = 0; frame < frames; ++frame) {
        double sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += qFromLittleEndian<qint16>(data + pcmStart + 2 * (frame * channels + channel));
        mono[static_cast<std::size_t>(frame)] = sum / channels;
    }

    std::vector<std::int16_t> out;
    if (rate == sampleRate) {
        out.reserve(mono.size());
        for (double value : mono)
            out.push_back(static_cast<std::int16_t>(value));
        return out;
    }
    // Linear interpolation is enough for speech that is only recognised, never played.
    const double step = static_cast<double>(rate) / sampleRate;
    const auto count = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / step));
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = static_cast<double>(i) * step;
        const auto left = static_cast<std::size_t>(position);
        // The last frame has no right neighbour and is used twice. From 8000 Hz, step is 0.5 and 4
        // frames give 8 samples; the last has position 3.5, so left and right are both 3.
        const std::size_t right = std::min(left + 1, mono.size() - 1);
        const double fraction = position - static_cast<double>(left);
        out.push_back(static_cast<std::int16_t>(std::lround(mono[left] * (1 - fraction) + mono[right] * fraction)));
    }
    return out;
}

} // namespace vorlune
