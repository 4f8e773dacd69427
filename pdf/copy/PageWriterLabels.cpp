// Page labels of a copy: every copied page shows the label it had in the source, as a plain prefix,
// since the source's numbered ranges no longer fit the copy's page order.
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PageCopier.h"

namespace qw {

std::optional<PDFObj> PageWriter::writePageLabels(const PDFDict& sourceCatalog)
{
    if (!sourceCatalog.find("PageLabels"))
        return std::nullopt;
    std::vector<PDFObj> nums;
    for (std::size_t i = 0; i < m_wanted.size(); ++i) {
        auto label = m_c.pageLabel(m_wanted[i]);
        if (!label)
            return std::nullopt;  // a page without a label: the copy numbers its pages plainly
        std::string hex = "<FEFF";
        for (const auto& unit : utf16HexUnits(*label))
            hex += unit;
        hex += ">";
        PDFDict range;
        range.append("P", PDFObj::rawText(hex));
        nums.push_back(PDFObj::rawText(std::to_string(i)));
        nums.push_back(PDFObj::dict(std::move(range)));
    }
    PDFDict labels;
    labels.append("Nums", PDFObj::array(std::move(nums)));
    return PDFObj::dict(std::move(labels));
}

}  // namespace qw
