#include "cursor_espera.h"

namespace norva::ui {

namespace {

// Hands each message to the presenter that was installed, with the cursor lifted.
class PresentadorSinEspera : public common::MessagePresenter
{
public:
    PresentadorSinEspera(common::MessagePresenter &destino, CursorEspera &cursor)
        : m_destino(destino)
        , m_cursor(cursor)
    {}

    void showError(const QString &msg) override
    {
        sinEspera([&] { m_destino.showError(msg); });
    }
    void showInfo(const QString &msg) override
    {
        sinEspera([&] { m_destino.showInfo(msg); });
    }
    bool askConfirm(const QString &msg) override
    {
        bool respuesta = false;
        sinEspera([&] { respuesta = m_destino.askConfirm(msg); });
        return respuesta;
    }
    void showSystemError(const QString &form, const QString &description, const QString &errorText,
                         const QString &other) override
    {
        sinEspera([&] { m_destino.showSystemError(form, description, errorText, other); });
    }

private:
    template<typename F>
    void sinEspera(F mostrar)
    {
        m_cursor.quito();
        struct Vuelve
        {
            CursorEspera &c;
            ~Vuelve() { c.pongo(); }
        } vuelve{m_cursor};
        mostrar();
    }

    common::MessagePresenter &m_destino;
    CursorEspera &m_cursor;
};

} // namespace

EsperaConMensajes::EsperaConMensajes()
{
    // The installed presenter (or the default one) stays alive under the wrapper:
    // m_anterior holds it until it is put back.
    common::MessagePresenter &destino = common::presenter();
    m_anterior = common::setPresenter(std::make_shared<PresentadorSinEspera>(destino, m_cursor));
}

EsperaConMensajes::~EsperaConMensajes()
{
    common::setPresenter(m_anterior);
}

} // namespace norva::ui
