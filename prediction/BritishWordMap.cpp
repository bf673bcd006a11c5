#include "BritishWordMap.h"

#include "Singleton.h"

#include <new>

BritishWordMap *BritishWordMap::instance()
{
    return ProcessSingleton<BritishWordMap>::get([] { return new (std::nothrow) BritishWordMap(); });
}

int BritishWordMap::init()
{
    static const char *const table[] = {
        "acknowledgement", "acknowledgements", "analyse", "analyses", "analysed", "analysing",
        "behaviour", "brunette", "brunettes", "calibre", "calibres", "candour", "candours",
        "catalogue", "catalogues", "catalogued", "centre", "centres", "centred", "cheque", "cheques",
        "clamour", "colour", "colours", "coloured", "colouring", "convenor", "crystalline", "defence",
        "demeanour", "dialogue", "dialogues", "endeavour", "endeavours", "enrol", "enrols", "enroled",
        "favour", "favours", "favoured", "favouring", "favourite", "favourites", "favourited", "fibre",
        "fibred", "flavour", "flavours", "flavoured", "flavouring", "fuelling", "fulfil", "grey",
        "harbour", "harbours", "honour", "honours", "honoured", "honouring", "humour", "kilometre",
        "kilometres", "labour", "labours", "laboured", "labouring", "litre", "litres", "marvellous",
        "meagre", "metre", "metres", "modelled", "modelling", "mould", "neighbour", "neighbours",
        "neighboured", "neighbouring", "ochre", "odour", "odours", "offence", "offences", "parlour",
        "parlours", "practise", "practises", "rancour", "rancours", "rigour", "rigours", "rigoured",
        "rumour", "rumours", "rumoured", "sabre", "sabres", "saviour", "saviours", "savour", "savours",
        "signalling", "signallings", "sulphur", "theatre", "theatres", "theatregoer", "theatregoers",
        "travelling", "tumour", "tumours", "valour", "valours", "vapour", "vapours", "vapoured",
        "vapouring", "vice", "vigour", "vigours"};
    int position = 0;
    for (const char *word : table)
        words_.insert(QByteArray(word), position++);
    words_.squeeze();
    return 0;
}

bool BritishWordMap::contains(const QString &word) const
{
    return !word.isEmpty() && words_.contains(word.toUtf8());
}
